#include "UnitOfWork.h"
#include "DbError.h"
#include "DbFailure.h"
#include "FbStatements.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>

namespace tkavlo {

namespace {

// Names of this thread's connections with a unit running (a connection belongs to one thread).
QSet<QString> &ativas()
{
    thread_local QSet<QString> names;
    return names;
}

std::atomic<int> repetidas{0};

// How long a unit keeps trying while other tills hold the rows it needs.
constexpr qint64 kPrazoMs = 30000;

class Marca {
public:
    explicit Marca(const QString &name) : m_name(name) { ativas().insert(name); }
    ~Marca() { ativas().remove(m_name); }
    Marca(const Marca &) = delete;
    Marca &operator=(const Marca &) = delete;

private:
    QString m_name;
};

void pausa(int tentativa)
{
    // Statements wait for the rows another transaction holds, so a unit only meets another
    // till once that one has ended: the first run again starts at once, on data that now
    // shows the other till's rows. Random, growing pauses from the second on keep tills that
    // keep meeting from meeting again at once.
    if (tentativa <= 1)
        return;
    const int teto = std::min(2 << std::min(tentativa - 1, 5), 64);
    QThread::msleep(QRandomGenerator::global()->bounded(1, teto + 1));
}

} // namespace

bool dentroDeUnidade(const QSqlDatabase &db) { return ativas().contains(db.connectionName()); }

int unidadesRepetidas() { return repetidas.load(); }

void tudoOuNada(QSqlDatabase db, const std::function<void()> &work)
{
    if (dentroDeUnidade(db)) {
        work();
        return;
    }
    QElapsedTimer relogio;
    relogio.start();
    for (int tentativa = 1;; ++tentativa) {
        fb::begin(db);
        try {
            {
                Marca marca(db.connectionName());
                work();
            }
            fb::commit(db);
            return;
        } catch (const DbError &e) {
            fb::rollback(db);
            if (!e.isContention())
                throw;
            if (relogio.elapsed() > kPrazoMs)
                throw DbError(QStringLiteral("Não foi possível gravar: outros caixas estão gravando os mesmos registros "
                                             "neste momento. Nada foi gravado; tente novamente.\nDetalhe: %1")
                                  .arg(e.message()),
                              e.kind());
            ++repetidas;
            pausa(tentativa);
        } catch (...) {
            fb::rollback(db);
            throw;
        }
    }
}

} // namespace tkavlo
