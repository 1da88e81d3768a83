#include "FirebirdServer.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <unistd.h>

namespace tkavlo::test {

namespace {

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

bool waitForPort(int port, bool open, int attempts = 100)
{
    for (int i = 0; i < attempts; ++i) {
        QTcpSocket sock;
        sock.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (sock.waitForConnected(200) == open)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

FirebirdServer::FirebirdServer()
    : m_password(QString::number(QRandomGenerator::global()->generate64(), 36)), m_port(freePort())
{
    if (available())
        start();
}

FirebirdServer::~FirebirdServer() { stop(); }

bool FirebirdServer::available() { return geteuid() == 0 && QFile::exists(QStringLiteral("/usr/sbin/firebird")); }

QString FirebirdServer::serverPrefix() const { return QStringLiteral("127.0.0.1/%1:").arg(m_port); }

bool FirebirdServer::start()
{
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(TKAVLO_FB_SCRIPT), QStringLiteral("start"), m_dir.path(),
                                     QString::number(m_port), QStringLiteral("SYSDBA"), m_password});
    m_started = p.waitForFinished(60000) && p.exitCode() == 0 && waitForPort(m_port, true);
    return m_started;
}

void FirebirdServer::stop()
{
    if (!m_started)
        return;
    QProcess::execute(QStringLiteral("bash"), {QStringLiteral(TKAVLO_FB_SCRIPT), QStringLiteral("stop"), m_dir.path()});
    waitForPort(m_port, false);
    m_started = false;
}

} // namespace tkavlo::test

namespace tkavlo::test {

void FirebirdServer::crash()
{
    QFile pidFile(m_dir.filePath(QStringLiteral("server.pid")));
    if (!m_started || !pidFile.open(QIODevice::ReadOnly))
        return;
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    pidFile.close();
    if (pid > 0 && ::kill(pid, SIGKILL) == 0)
        for (int i = 0; i < 200 && ::kill(pid, 0) == 0; ++i)
            QThread::msleep(20);
    pidFile.remove();
    waitForPort(m_port, false);
    m_started = false;
}

} // namespace tkavlo::test
