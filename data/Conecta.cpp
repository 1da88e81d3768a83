/*
 * Registers a named Qt connection to the Firebird database that the settings file points at, and
 * opens it on request. The constructor works out location and character set but does not connect;
 * credentials are read in open(), so a module can exist while the database is unreachable. The
 * connection is looked up by name each time instead of being held as a member. A global pointer,
 * set by the caller, hands the module to the rest of the program.
 */
#include "Conecta.h"
#include "DbCredentials.h"
#include "DbError.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"

#include <QSqlError>

namespace tkavlo {

namespace {
TdmConecta *g_module = nullptr;
}

TdmConecta *dmConecta() { return g_module; }
void setDmConecta(TdmConecta *module) { g_module = module; }

QString TdmConecta::databaseLocation(const QString &settingsFile)
{
    // Plain concatenation: SERVER "srv:" and CAMINHO "/dados/" give "srv:/dados/KAVLO.GDB", so the
    // separators must be in the settings.
    const IniFile ini(settingsFile.isEmpty() ? InstallFolder::settingsFile() : settingsFile);
    return ini.readString(QStringLiteral("CAMINHO_BANCO"), QStringLiteral("SERVER"))
         + ini.readString(QStringLiteral("CAMINHO_BANCO"), QStringLiteral("CAMINHO"))
         + QStringLiteral("KAVLO.GDB");
}

bool TdmConecta::isRemote(const QString &location)
{
    // "C:\..." style drive letters are single characters before the colon.
    const int colon = location.indexOf(QLatin1Char(':'));
    // "C:\x" has its colon at 1 and is local, "srv:/x" has it at 3 and is remote; without a colon
    // the index is -1, also local.
    return colon > 1 && !location.startsWith(QLatin1Char('/'));
}

TdmConecta::TdmConecta(const QString &settingsFile)
    : m_databaseName(databaseLocation(settingsFile))
{
    // Counts modules ever made, not those alive: the second becomes "KAVLO_2".
    static int counter = 0;
    // The first module owns the well-known name; extra ones (tests, tools) get their own.
    m_connectionName = counter++ == 0 ? QString::fromLatin1(connectionName)
                                      : QStringLiteral("%1_%2").arg(QLatin1String(connectionName)).arg(counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    db.setDatabaseName(m_databaseName);
    const IniFile ini(settingsFile.isEmpty() ? InstallFolder::settingsFile() : settingsFile);
    QString charset = ini.readString(QStringLiteral("CAMINHO_BANCO"), QStringLiteral("CHARSET"));
    if (charset.isEmpty())
        charset = QStringLiteral("UTF8");
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=%1").arg(charset));
}

TdmConecta::~TdmConecta()
{
    {
        // The inner block ends this copy before removeDatabase, which needs the connection to be
        // out of use.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
    if (g_module == this)
        g_module = nullptr;
}

bool TdmConecta::open(QString *error)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        return true;
    try {
        const DbCredentials cred = DbCredentials::load();
        db.setUserName(cred.user);
        db.setPassword(cred.password);
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    if (!db.open()) {
        if (error) {
            QString text = db.lastError().databaseText().trimmed();
            if (text.isEmpty())
                text = db.lastError().text().trimmed();
            *error = QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(m_databaseName, text);
        }
        return false;
    }
    return true;
}

QSqlDatabase TdmConecta::Connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

} // namespace tkavlo
