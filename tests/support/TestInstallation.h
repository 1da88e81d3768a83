#pragma once
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace tkavlo {
class TdmConecta;
}

namespace tkavlo::test {

// A fresh installation folder in a temporary directory (TKAVLO_HOME points at it
// while the object lives), optionally with an embedded database holding the
// schema and the demo data. The database is built once per test binary and
// copied for each installation, so every test starts from the same state.
class TestInstallation {
public:
    enum class Database { None, Demo, EmptySchema };
    explicit TestInstallation(Database db = Database::Demo);
    ~TestInstallation();

    QString path() const;
    QString file(const QString &relative) const;
    QString settingsFile() const;
    QString databaseFile() const;
    // The data module for this installation's database, opened (created on first use).
    TdmConecta &module();

private:
    QTemporaryDir m_dir;
    QByteArray m_previousHome;
    std::unique_ptr<TdmConecta> m_module;
};

} // namespace tkavlo::test
