/*
 * Turns Qt SQL errors into DbError with a kind the caller can act on, and reopens connections that
 * are closed. Classification comes first, since it decides both the message and whether the
 * connection is closed. That closing is what later lets ensureOpen connect again.
 */
#include "DbFailure.h"

#include <QStringList>

namespace tkavlo {

namespace {

// Fragments match anywhere and in any case, so one is found even inside a message made of several
// joined causes.
bool mentions(const QString &text, std::initializer_list<const char *> fragments)
{
    for (const char *f : fragments)
        if (text.contains(QLatin1String(f), Qt::CaseInsensitive))
            return true;
    return false;
}

QString detail(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
}

const QString kConexaoPerdida = QStringLiteral(
    "A conexão com o banco de dados foi perdida. A operação não foi concluída e pode ser repetida: "
    "a conexão será refeita automaticamente.");

} // namespace

// The order of the tests sets the priority: a text naming both a lost connection and a deadlock is
// ConnectionLost. Code "-803" gives UniqueViolation and "-913" Conflict; the texts cover errors
// that come with another code or none.
DbError::Kind classifyDbError(const QSqlError &error)
{
    const QString text = error.databaseText() + QLatin1Char(' ') + error.driverText();
    const QString code = error.nativeErrorCode();
    // Network failures of the client library (isc_network_error, isc_net_read_err,
    // isc_net_write_err, isc_conn_lost) and a server that shut the attachment down.
    if (mentions(text, {"Error reading data from the connection", "Error writing data to the connection",
                        "Unable to complete network request", "connection lost", "connection shutdown",
                        "Connection refused", "connection is not", "database is shutdown"}))
        return DbError::Kind::ConnectionLost;
    if (code == QLatin1String("-803") || mentions(text, {"violation of PRIMARY or UNIQUE KEY constraint"}))
        return DbError::Kind::UniqueViolation;
    if (code == QLatin1String("-913")
        || mentions(text, {"update conflicts with concurrent update", "deadlock", "lock conflict"}))
        return DbError::Kind::Conflict;
    return DbError::Kind::Other;
}

void raiseDbError(QSqlDatabase db, const QSqlError &error)
{
    const DbError::Kind kind = classifyDbError(error);
    if (kind == DbError::Kind::ConnectionLost) {
        // Copies of a QSqlDatabase share one connection, so closing this copy closes it for the
        // caller too.
        db.close();
        throw DbError(kConexaoPerdida + QStringLiteral("\nDetalhe: ") + detail(error), kind);
    }
    throw DbError(QStringLiteral("Erro no banco de dados: %1").arg(detail(error)), kind);
}

void ensureOpen(QSqlDatabase db)
{
    // A connection that reports itself open is accepted without asking the server; a dead one
    // shows up only when a statement fails.
    if (db.isOpen() || db.open())
        return;
    const QSqlError error = db.lastError();
    if (classifyDbError(error) == DbError::Kind::ConnectionLost)
        throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: o servidor não responde. "
                                     "A operação não foi concluída e pode ser repetida.\nDetalhe: %1").arg(detail(error)),
                      DbError::Kind::ConnectionLost);
    throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(detail(error)));
}

} // namespace tkavlo
