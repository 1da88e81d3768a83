#pragma once
// A private Firebird server on loopback for one test (tests/support/firebird-server.sh): its
// own folder, a free port and a random SYSDBA password. Stopped on destruction. Needs root and
// the firebird3.0-server package (available() tells).
#include <QString>
#include <QTemporaryDir>

namespace tkavlo::test {

class FirebirdServer {
public:
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    static bool available();
    bool started() const { return m_started; }
    QString folder() const { return m_dir.path(); }
    QString password() const { return m_password; }
    int port() const { return m_port; }
    // "127.0.0.1/<port>:" , the SERVER value of travek.ini.
    QString serverPrefix() const;

    void stop();
    bool start();
    // Kills the server at once (SIGKILL): its clients' connections break mid-statement.
    void crash();

private:
    QTemporaryDir m_dir;
    QString m_password;
    int m_port = 0;
    bool m_started = false;
};

} // namespace tkavlo::test
