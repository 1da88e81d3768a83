#pragma once
// Who acts on an NFC-e row. A process that sends, sends again, issues offline or records the
// outcome of a row first claims it (NFCE.RESERVA_PROCESSO, RESERVA_DESDE) in a unit of work
// of its own; another process never acts on a claimed row until the claim is provably dead:
// its process is gone (same host, the pid no longer runs or runs another program) or it was
// taken long ago (kPrazoSegundos, on the server's clock).
#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>

namespace tkavlo::checkout {

class ReservaNfce {
public:
    static constexpr int kPrazoSegundos = 600;

    // Claims the row (an NFCE row as read) for this process; raises FalhaNfce (falhaOcupada)
    // when another live process holds it, DbError when the database fails. Nested claims of
    // one row in this process share the outer one.
    ReservaNfce(QSqlDatabase db, const sql::Row &nfce);
    // Releases the claim (a failure to do so leaves a claim this process may take again, and
    // others once it is dead).
    ~ReservaNfce();
    ReservaNfce(const ReservaNfce &) = delete;
    ReservaNfce &operator=(const ReservaNfce &) = delete;

    // This process: "host:pid:start", the start in clock ticks since boot.
    static const QString &processo();
    // Whether the process a claim names may still be running: false only when it ran on this
    // host and is gone.
    static bool vivo(const QString &dono);

private:
    QSqlDatabase m_db;
    int m_sequencial = 0;
};

} // namespace tkavlo::checkout
