/*
 * Runs a throwaway Firebird server by handing a shell script its temporary folder, port and
 * password, then judges the outcome itself by polling the port and the process entry in /proc.
 * Construction exports the credentials before starting, and destruction stops the server before
 * restoring them. stop() and crash() both find the process through server.pid in that folder, and
 * leave the folder in place so that start() can reuse it. createDatabase() builds on settingsFor()
 * to produce a database that is reached through this server.
 */
#include "FirebirdServer.h"

#include "settings/IniFile.h"
#include "settings/LocalSettings.h"
#include "data/Conecta.h"
#include "data/DatabaseFile.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>
#include <csignal>
#include <unistd.h>

namespace tkavlo::test {

namespace {

int freePort()
{
    // Listening on port 0 makes the kernel pick an unused port; the socket closes on return, which
    // leaves the number for the server to bind.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool portAnswers(int port)
{
    QTcpSocket sock;
    sock.connectToHost(QHostAddress::LocalHost, quint16(port));
    return sock.waitForConnected(200);
}

bool waitFor(const std::function<bool()> &condition, int attempts = 150)
{
    // Sleeps 100 ms between attempts, so the default 150 gives about 15 seconds plus the time the
    // condition itself takes.
    for (int i = 0; i < attempts; ++i) {
        if (condition())
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

bool FirebirdServer::available(QString *why)
{
    if (geteuid() != 0 || !QFile::exists(QStringLiteral("/usr/sbin/firebird"))) {
        if (why)
            *why = QStringLiteral("needs root and firebird3.0-server to start a private server");
        return false;
    }
    return true;
}

FirebirdServer::FirebirdServer()
    : m_password(QString::number(QRandomGenerator::global()->generate64(), 36)), m_port(freePort())
{
    m_previousUser = qgetenv("ISC_USER");
    m_previousPassword = qgetenv("ISC_PASSWORD");
    qputenv("ISC_USER", "SYSDBA");
    qputenv("ISC_PASSWORD", m_password.toUtf8());
    // On a machine that cannot run a server the object still exists, with started() false.
    if (available())
        start();
}

FirebirdServer::~FirebirdServer()
{
    stop();
    qputenv("ISC_USER", m_previousUser);
    qputenv("ISC_PASSWORD", m_previousPassword);
}

bool FirebirdServer::start()
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(TKAVLO_FB_SCRIPT), QStringLiteral("start"), m_dir.path(),
                                     QString::number(m_port), QStringLiteral("SYSDBA"), m_password});
    // The script's success is not enough: clients can connect only once the port answers, so that
    // is polled last.
    m_started = p.waitForFinished(60000) && p.exitCode() == 0 && waitFor([this] { return portAnswers(m_port); });
    return m_started;
}

namespace {

// Gone for good: no /proc entry, or only a zombie that nobody has reaped yet.
bool processGone(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The process name sits in parentheses and may itself contain ')', hence the last one. In "123
    // (firebird) Z 1" it is at index 13, and the state letter two places on, at 15.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}

} // namespace

void FirebirdServer::stop()
{
    QFile pidFile(m_dir.path() + QStringLiteral("/server.pid"));
    // Read before the script runs, so the later checks do not depend on the file surviving. A
    // missing or unreadable pid becomes 0, and each use tests pid > 0 because kill() with 0 would
    // signal the caller's whole process group.
    const pid_t pid = pidFile.open(QIODevice::ReadOnly) ? pid_t(pidFile.readAll().trimmed().toInt()) : 0;
    pidFile.close();
    // The script waits for a clean shutdown and kills a server that ignores SIGTERM.
    const int status =
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(TKAVLO_FB_SCRIPT), QStringLiteral("stop"), m_dir.path()});
    if (pid > 0 && !processGone(pid)) {
        // The script failed or could not run: the server must not outlive its owner.
        ::kill(pid, SIGKILL);
        waitFor([pid] { return processGone(pid); }, 50);
    }
    if (!waitFor([this] { return !portAnswers(m_port); }, 50) || (pid > 0 && !processGone(pid)))
        qWarning("FirebirdServer: the private server (pid %d, port %d) is still running", int(pid), m_port);
    else if (status != 0 && pid > 0)
        qWarning("FirebirdServer: the stop script failed (status %d); the server was killed", status);
    pidFile.remove();
    m_started = false;
}

void FirebirdServer::crash()
{
    QFile pidFile(m_dir.path() + QStringLiteral("/server.pid"));
    if (!m_started || !pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    pidFile.close();
    if (pid > 0 && ::kill(pid, SIGKILL) == 0)
        waitFor([pid] { return processGone(pid); });
    // The killed server cannot tidy up, so its pid file is removed here.
    pidFile.remove();
    waitFor([this] { return !portAnswers(m_port); });
    m_started = false;
}

QString FirebirdServer::serverPrefix() const { return QStringLiteral("127.0.0.1/%1:").arg(m_port); }

QString FirebirdServer::settingsFor(const QString &databaseFolder) const
{
    // There is one travek.ini per server: a later call repoints the same file to another folder.
    const QString settings = m_dir.path() + QStringLiteral("/travek.ini");
    IniFile ini(settings);
    ini.writeString(ini::CaminhoBanco, ini::Server, serverPrefix());
    ini.writeString(ini::CaminhoBanco, ini::Caminho, databaseFolder + QLatin1Char('/'));
    return settings;
}

QString FirebirdServer::createDatabase(bool demoData, bool forcedWrites)
{
    const QString location = serverPrefix() + m_dir.path() + QStringLiteral("/KAVLO.GDB");
    createDatabaseFile(location);
    setForcedWrites(location, forcedWrites);
    const QString settings = settingsFor(m_dir.path());
    TdmConecta module(settings);
    QString error;
    if (!module.open(&error))
        throw std::runtime_error(error.toStdString());
    // The tables must exist before the demo rows are loaded.
    applySchema(module.Connection());
    if (demoData)
        loadDemoData(module.Connection());
    return settings;
}

} // namespace tkavlo::test
