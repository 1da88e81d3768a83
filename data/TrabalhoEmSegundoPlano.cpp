/*
 * Runs one piece of database work at a time per object on its own thread, then queues the
 * continuation it returned to the owner's thread. inicia starts the thread, executa opens and
 * removes a cloned connection around the work, and the finished handler frees the slot for the
 * next call.
 */
#include "data/TrabalhoEmSegundoPlano.h"

#include "settings/TechnicalLog.h"

#include <QPointer>
#include <QSqlError>
#include <QThread>
#include <QUuid>

namespace tkavlo {

namespace {

const QString kArea = QStringLiteral("segundo plano");

// The work on its own connection, which is gone before the thread ends.
TrabalhoEmSegundoPlano::Continuacao executa(const QString &modelo, const TrabalhoEmSegundoPlano::Trabalho &trabalho)
{
    // Qt registers connections by name and ties each to the thread that created it, so every run
    // needs its own name.
    const QString nome = QStringLiteral("tkavlo-segundo-plano-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    TrabalhoEmSegundoPlano::Continuacao continuacao;
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(modelo, nome);
        if (!db.open()) {
            TechnicalLog::write(kArea, QStringLiteral("conexão não aberta: %1").arg(db.lastError().text()));
        } else {
            // An exception leaving the thread function would end the program. Here it is logged
            // and the continuation stays empty.
            try {
                continuacao = trabalho(db);
            } catch (const std::exception &e) {
                TechnicalLog::write(kArea, QString::fromUtf8(e.what()));
            } catch (...) {
                TechnicalLog::write(kArea, QStringLiteral("erro desconhecido"));
            }
            db.close();
        }
    }
    // `db` went out of scope with the block above; removeDatabase warns when a connection is still
    // referenced.
    QSqlDatabase::removeDatabase(nome);
    return continuacao;
}

} // namespace

TrabalhoEmSegundoPlano::TrabalhoEmSegundoPlano(const QSqlDatabase &modelo, QObject *parent)
    : QObject(parent), m_modelo(modelo.connectionName())
{
}

TrabalhoEmSegundoPlano::~TrabalhoEmSegundoPlano()
{
    if (m_thread) {
        // Blocks until the running work ends, since a QThread must not be destroyed while running.
        m_thread->wait();
        delete m_thread; // its "finished" reaches no one now
    }
}

bool TrabalhoEmSegundoPlano::inicia(Trabalho trabalho)
{
    // The slot is freed by the finished handler, queued after the continuation, so a call from
    // inside a continuation still returns false.
    if (m_thread)
        return false;
    const QString modelo = m_modelo;
    QPointer<TrabalhoEmSegundoPlano> dono(this);
    m_thread = QThread::create([modelo, trabalho = std::move(trabalho), dono] {
        Continuacao continuacao = executa(modelo, trabalho);
        // Back on the owner's thread; dropped when the owner is gone.
        if (dono)
            QMetaObject::invokeMethod(
                dono.data(),
                [dono, continuacao = std::move(continuacao)] {
                    if (continuacao)
                        continuacao();
                },
                Qt::QueuedConnection);
    });
    connect(m_thread, &QThread::finished, this, [this] {
        m_thread->deleteLater();
        m_thread = nullptr;
    });
    m_thread->start();
    return true;
}

} // namespace tkavlo
