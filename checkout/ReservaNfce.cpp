#include "checkout/ReservaNfce.h"

#include "checkout/NfceFalha.h"
#include "data/UnitOfWork.h"

#include <QFile>
#include <QHash>
#include <QSysInfo>

#include <unistd.h>

namespace tkavlo::checkout {

namespace {

// Field 22 of /proc/<pid>/stat: when the process started, in clock ticks since boot; empty
// when there is no such process. The command name (field 2) may hold spaces: read after ')'.
QString inicioDoProcesso(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray linha = f.readAll();
    const int fim = linha.lastIndexOf(')');
    if (fim < 0)
        return {};
    const QList<QByteArray> campos = linha.mid(fim + 2).split(' ');
    return campos.size() > 19 ? QString::fromLatin1(campos.at(19)) : QString();
}

// Claims this process holds, with their nesting depth.
QHash<int, int> &reservasDoProcesso()
{
    static QHash<int, int> r;
    return r;
}

} // namespace

const QString &ReservaNfce::processo()
{
    static const QString p = QStringLiteral("%1:%2:%3")
                                 .arg(QSysInfo::machineHostName())
                                 .arg(::getpid())
                                 .arg(inicioDoProcesso(::getpid()));
    return p;
}

bool ReservaNfce::vivo(const QString &dono)
{
    const QStringList partes = dono.split(QLatin1Char(':'));
    if (partes.size() != 3 || partes.at(0) != QSysInfo::machineHostName())
        return true;  // another host: only the claim's age tells
    bool ok = false;
    const qint64 pid = partes.at(1).toLongLong(&ok);
    return ok && pid > 0 && inicioDoProcesso(pid) == partes.at(2);
}

ReservaNfce::ReservaNfce(QSqlDatabase db, const sql::Row &nfce)
    : m_db(db), m_sequencial(nfce.value(QStringLiteral("SEQUENCIAL")).toInt())
{
    int &profundidade = reservasDoProcesso()[m_sequencial];
    if (profundidade++ > 0)
        return;
    QString ocupante;
    try {
        // Read and taken in one unit of work: a claim another process stores meanwhile makes
        // the update conflict, and the unit runs again on fresh data.
        tudoOuNada(m_db, [&] {
            ocupante.clear();
            const sql::Row r = sql::select(m_db,
                                           QStringLiteral("select RESERVA_PROCESSO, case when RESERVA_DESDE < "
                                                          "dateadd(%1 second to current_timestamp) then 1 else 0 end "
                                                          "as VENCIDA from NFCE where SEQUENCIAL = ?")
                                               .arg(-kPrazoSegundos),
                                           {m_sequencial})
                                   .value(0);
            const QString dono = r.value(QStringLiteral("RESERVA_PROCESSO")).toString().trimmed();
            if (!dono.isEmpty() && dono != processo() && vivo(dono) && r.value(QStringLiteral("VENCIDA")).toInt() == 0) {
                ocupante = dono;
                return;
            }
            sql::exec(m_db,
                      QStringLiteral("update NFCE set RESERVA_PROCESSO = ?, RESERVA_DESDE = current_timestamp "
                                     "where SEQUENCIAL = ?"),
                      {processo(), m_sequencial});
        });
    } catch (...) {
        reservasDoProcesso().remove(m_sequencial);
        throw;
    }
    if (!ocupante.isEmpty()) {
        reservasDoProcesso().remove(m_sequencial);
        throw falhaOcupada(nfce.value(QStringLiteral("COD_NFCE")).toInt(), ocupante)
            .daNfce(nfce.value(QStringLiteral("COD_NFCE")).toInt(),
                    nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed());
    }
}

ReservaNfce::~ReservaNfce()
{
    auto it = reservasDoProcesso().find(m_sequencial);
    if (it == reservasDoProcesso().end() || --it.value() > 0)
        return;
    reservasDoProcesso().erase(it);
    try {
        sql::updateRows(m_db, QStringLiteral("NFCE"), {{"RESERVA_PROCESSO", QVariant()}, {"RESERVA_DESDE", QVariant()}},
                        {{"SEQUENCIAL", m_sequencial}, {"RESERVA_PROCESSO", processo()}});
    } catch (...) {
        // The database went away: the claim stays until this process is gone.
    }
}

} // namespace tkavlo::checkout
