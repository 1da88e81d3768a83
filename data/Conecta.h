#pragma once
#include <QSqlDatabase>
#include <QString>

namespace tkavlo {

// The data module: the program's single connection "KAVLO" to the suite's
// Firebird database, located by travek.ini as SERVER + CAMINHO + "KAVLO.GDB".
// An empty SERVER opens the file through the embedded engine; "host:" goes to a
// Firebird server. Dialect 3; every statement runs in its own automatic transaction.
class TdmConecta {
public:
    static constexpr const char *connectionName = "KAVLO";

    // Reads the location from the given settings file (the installation's travek.ini by default).
    explicit TdmConecta(const QString &settingsFile = QString());
    ~TdmConecta();
    TdmConecta(const TdmConecta &) = delete;
    TdmConecta &operator=(const TdmConecta &) = delete;

    // Opens the connection; false with a Portuguese message in `error` when it fails.
    bool open(QString *error = nullptr);
    QSqlDatabase Connection() const;
    const QString &databaseName() const { return m_databaseName; }

    // SERVER + CAMINHO + "KAVLO.GDB", joined with nothing in between.
    static QString databaseLocation(const QString &settingsFile);
    // True when the location names a server ("host:/path" or "host/port:/path").
    static bool isRemote(const QString &location);

private:
    QString m_databaseName;
    QString m_connectionName;
};

// The program's data module, once created at start-up.
TdmConecta *dmConecta();
void setDmConecta(TdmConecta *module);

} // namespace tkavlo
