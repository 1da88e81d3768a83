#pragma once
#include <QString>
#include <QTemporaryDir>

namespace tkavlo::test {

// A private Firebird server on loopback for tests and benchmarks (firebird-server.sh):
// its own folder, port and SYSDBA password, exported as ISC_USER / ISC_PASSWORD while
// the object lives. Needs root and the firebird3.0-server package (see available()).
class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    // Whether this machine can run one; the reason in `why` when it cannot.
    static bool available(QString *why = nullptr);

    bool started() const { return m_started; }
    // Stops the server and waits until it is gone; start() brings it back on the same port.
    void stop();
    bool start();

    QString folder() const { return m_dir.path(); }
    QString password() const { return m_password; }
    int port() const { return m_port; }
    // Kills the server at once (SIGKILL): its clients' connections break mid-statement.
    void crash();
    // "127.0.0.1/port:" - the SERVER part of a database location.
    QString serverPrefix() const;
    // A database file in the server's folder, created with the schema (and the demo data),
    // with forced writes as asked, and a travek.ini naming it. Returns the settings file.
    QString createDatabase(bool demoData, bool forcedWrites);
    // A travek.ini in the server's folder naming the KAVLO.GDB of `databaseFolder` on this server.
    QString settingsFor(const QString &databaseFolder) const;

private:
    QTemporaryDir m_dir;
    QString m_password;
    int m_port = 0;
    bool m_started = false;
    QByteArray m_previousUser, m_previousPassword;
};

} // namespace tkavlo::test
