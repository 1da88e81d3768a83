#include "DatabaseFile.h"
#include "DbCredentials.h"
#include "DbError.h"
#include "FbStatements.h"

#include <ibase.h>

#include <QByteArray>

namespace tkavlo {

namespace {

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
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, stmt.constData(), 3, nullptr))
        throw DbError(QStringLiteral("Não foi possível criar o banco de dados \"%1\": %2").arg(location, fb::statusText(status)));
    isc_detach_database(status, &db);
}

void setForcedWrites(const QString &location, bool on)
{
    QByteArray dpb = makeDpb(DbCredentials::load());
    dpb.append(char(isc_dpb_force_write));
    dpb.append(char(1));
    dpb.append(char(on ? 1 : 0));
    const QByteArray path = location.toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(path.size()), path.constData(), &db, short(dpb.size()), dpb.constData()))
        throw DbError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(location, fb::statusText(status)));
    isc_detach_database(status, &db);
}

bool databaseExists(const QString &location, QString *error)
{
    DbCredentials cred;
    try {
        cred = DbCredentials::load();
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    const QByteArray path = location.toUtf8();
    const QByteArray dpb = makeDpb(cred);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, short(path.size()), path.constData(), &db, short(dpb.size()), dpb.constData())) {
        if (error)
            *error = fb::statusText(status);
        return false;
    }
    isc_detach_database(status, &db);
    return true;
}

} // namespace tkavlo
