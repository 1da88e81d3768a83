/*
 * Uses the Firebird client library directly for work outside a normal Qt connection: creating a
 * database, switching its forced writes and finding out whether it exists. Each operation loads
 * the credentials, makes one short attachment and detaches it, so nothing is kept between calls.
 * Creation puts the credentials into the SQL text, while the other two pass them in a binary
 * parameter block. Creating and switching throw DbError on failure; probing answers with a state
 * and an error text instead.
 */
#include "DatabaseFile.h"
#include "DbCredentials.h"
#include "DbError.h"

#include <ibase.h>

#include <QByteArray>

#include <cerrno>

namespace tkavlo {

namespace {

// fb_interpret moves p on by one message per call and returns 0 at the end, so two causes become
// "first - second".
QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buf[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(buf, sizeof buf, &p)) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += QString::fromUtf8(buf);
    }
    return text;
}

// Doubles inner quotes, so d'agua becomes 'd''agua'; otherwise a quote in a path or password would
// end the literal early.
QByteArray quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return "'" + q.toUtf8() + "'";
}

// Database parameter block with user and password.
QByteArray makeDpb(const DbCredentials &cred)
{
    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    // An item is a tag, one length byte and the value, so the layout has room for at most 255
    // bytes per value.
    auto add = [&dpb](char tag, const QByteArray &value) {
        dpb.append(tag);
        dpb.append(char(value.size()));
        dpb.append(value);
    };
    add(char(isc_dpb_user_name), cred.user.toUtf8());
    if (!cred.password.isEmpty())
        add(char(isc_dpb_password), cred.password.toUtf8());
    return dpb;
}

// An attach refused because the file could not be opened: an I/O error on open. A local engine
// adds the operating system's "no such file"; a server sends that cause as text only. Creating
// on such an answer is safe: CREATE DATABASE never writes over a file that exists.
bool fileIsMissing(const ISC_STATUS *status)
{
    bool ioError = false, openFailed = false;
    // The status vector is read as kind and value pairs. A counted string takes three slots
    // instead of two, and reading it as a pair would shift everything after it.
    for (const ISC_STATUS *p = status; *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_cstring) {
            p += 2; // length, then the text
            continue;
        }
        const ISC_STATUS value = *p++;
        if (kind == isc_arg_gds && value == isc_io_error)
            ioError = true;
        if ((kind == isc_arg_gds && value == isc_io_open_err) || (kind == isc_arg_unix && value == ENOENT))
            openFailed = true;
    }
    return ioError && openFailed;
}

} // namespace

void createDatabaseFile(const QString &location, const QString &charset)
{
    const DbCredentials cred = DbCredentials::load();
    QByteArray stmt = "CREATE DATABASE " + quoted(location) + " USER " + quoted(cred.user);
    if (!cred.password.isEmpty())
        stmt += " PASSWORD " + quoted(cred.password);
    stmt += " PAGE_SIZE 8192 DEFAULT CHARACTER SET " + charset.toLatin1();

    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Both handles start at zero because no attachment exists yet; the statement itself fills in
    // db, which is then detached. The 3 is the SQL dialect.
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, stmt.constData(), 3, nullptr))
        throw DbError(QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2").arg(location, statusText(status)));
    isc_detach_database(status, &db);
}

void setForcedWrites(const QString &location, bool on)
{
    QByteArray dpb = makeDpb(DbCredentials::load());
    // The setting is kept in the database itself, so it outlasts this brief attachment.
    dpb.append(char(isc_dpb_force_write));
    dpb.append(char(1));
    dpb.append(char(on ? 1 : 0));
    const QByteArray path = location.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(path.size()), path.constData(), &db, short(dpb.size()), dpb.constData()))
        throw DbError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(location, statusText(status)));
    isc_detach_database(status, &db);
}

DatabaseState probeDatabase(const QString &location, QString *error)
{
    DbCredentials cred;
    try {
        cred = DbCredentials::load();
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return DatabaseState::Unusable;
    }
    const QByteArray path = location.toUtf8();
    const QByteArray dpb = makeDpb(cred);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(path.size()), path.constData(), &db, short(dpb.size()), dpb.constData())) {
        if (error)
            *error = statusText(status);
        return fileIsMissing(status) ? DatabaseState::Missing : DatabaseState::Unusable;
    }
    isc_detach_database(status, &db);
    return DatabaseState::Exists;
}

} // namespace tkavlo
