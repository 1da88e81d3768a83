/*
 * Gives each test its own folder, settings file and database, and points TKAVLO_HOME at it until
 * destruction. Creating a schema is done once per kind in a process-wide template, and the
 * constructor then only copies that file. The data module is opened on demand by module() and
 * closed down before the environment is restored.
 */
#include "TestInstallation.h"

#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/Conecta.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"

#include <QDir>
#include <QFile>

#include <map>
#include <stdexcept>

namespace tkavlo::test {

namespace {

// Template databases built once per process, keyed by kind.
QString templateDatabase(TestInstallation::Database kind)
{
    // Static, so the folder and its templates last until the process ends.
    static QTemporaryDir dir;
    static std::map<int, QString> built;
    auto it = built.find(int(kind));
    if (it != built.end())
        return it->second;
    const QString file = dir.path() + QStringLiteral("/template%1.fdb").arg(int(kind));
    createDatabaseFile(file);
    {
        // The handle lives in an inner block because removeDatabase() needs every QSqlDatabase
        // copy of the connection to be gone first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("template"));
        db.setDatabaseName(file);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!db.open())
            throw std::runtime_error("template database cannot be opened");
        applySchema(db);
        if (kind == TestInstallation::Database::Demo)
            loadDemoData(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
    // Recorded only after the build succeeded, so a failed template is not handed out later.
    built[int(kind)] = file;
    return file;
}

} // namespace

TestInstallation::TestInstallation(Database db)
{
    m_previousHome = qgetenv("TKAVLO_HOME");
    qputenv("TKAVLO_HOME", m_dir.path().toUtf8());
    if (db == Database::None)
        return;
    const QString data = m_dir.path() + QStringLiteral("/Dados");
    // QFile::copy() does not create folders, so Dados must exist before the template is copied
    // into it.
    QDir().mkpath(data);
    writeDefaultSettings(settingsFile(), data);
    if (!QFile::copy(templateDatabase(db), databaseFile()))
        throw std::runtime_error("cannot copy the template database");
}

TestInstallation::~TestInstallation()
{
    m_module.reset();
    // A null value means the variable was not set before, which differs from being set to an empty
    // text.
    if (m_previousHome.isNull())
        qunsetenv("TKAVLO_HOME");
    else
        qputenv("TKAVLO_HOME", m_previousHome);
}

QString TestInstallation::path() const { return m_dir.path(); }
QString TestInstallation::file(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }
QString TestInstallation::settingsFile() const { return file(QStringLiteral("travek.ini")); }
QString TestInstallation::databaseFile() const { return file(QStringLiteral("Dados/KAVLO.GDB")); }

TdmConecta &TestInstallation::module()
{
    if (!m_module) {
        m_module = std::make_unique<TdmConecta>(settingsFile());
        QString error;
        if (!m_module->open(&error))
            throw DbError(error);
    }
    return *m_module;
}

} // namespace tkavlo::test
