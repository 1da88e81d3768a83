/*
 * Runs a Python SMTP server as a child process and reads what it received from files in a folder
 * both share. The constructor returns only after the server has written its port there, or throws
 * when that takes too long. The accessors pick a message by number and return an empty result if
 * its file is not there.
 */
#include "ServidorSmtp.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <stdexcept>

namespace tkavlo::test {

namespace {
QByteArray le(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

ServidorSmtp::ServidorSmtp(const QString &usuario, const QString &senha)
{
    // The server's error output goes straight to the test's own.
    m_processo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processo.start(QStringLiteral("python3"),
                     {QStringLiteral(TKAVLO_SMTP_LOOPBACK), m_pasta.path(), usuario, senha});
    if (!m_processo.waitForStarted(5000))
        throw std::runtime_error("python3 não iniciou o servidor SMTP de teste");
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < 10000) {
        const QByteArray p = le(m_pasta.filePath(QStringLiteral("porta")));
        if (!p.isEmpty()) {
            m_porta = p.toInt();
            return;
        }
        QThread::msleep(20);
    }
    throw std::runtime_error("o servidor SMTP de teste não informou sua porta");
}

ServidorSmtp::~ServidorSmtp()
{
    m_processo.kill();
    // Waits for the killed process to end, so that QProcess is not destroyed while it still runs.
    m_processo.waitForFinished(3000);
}

QByteArray ServidorSmtp::mensagem(int n) const
{
    return le(m_pasta.filePath(QStringLiteral("mensagem-%1.eml").arg(n)));
}

QStringList ServidorSmtp::envelope(int n) const
{
    return QString::fromUtf8(le(m_pasta.filePath(QStringLiteral("envelope-%1.txt").arg(n))))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray ServidorSmtp::anexo(int n, const QString &nome) const
{
    return le(m_pasta.filePath(QStringLiteral("anexo-%1-%2").arg(n).arg(nome)));
}

} // namespace tkavlo::test
