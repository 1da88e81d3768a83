/*
 * Appends one line per call under a process-wide lock that spans the size check, the rotation and
 * the append, so threads cannot rotate twice or mix their lines.
 */
#include "settings/TechnicalLog.h"

#include "settings/InstallFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>

namespace tkavlo {

namespace {

std::mutex &trava()
{
    static std::mutex m;
    return m;
}

void girar(const QString &arquivo)
{
    // QFile::rename refuses to overwrite, so the oldest file goes first and the others move from
    // the highest number down: .3 is deleted, .2 becomes .3, .1 becomes .2, and the current file
    // becomes .1.
    QFile::remove(arquivo + QStringLiteral(".%1").arg(TechnicalLog::kArquivosAntigos));
    for (int i = TechnicalLog::kArquivosAntigos - 1; i >= 1; --i)
        QFile::rename(arquivo + QStringLiteral(".%1").arg(i), arquivo + QStringLiteral(".%1").arg(i + 1));
    QFile::rename(arquivo, arquivo + QStringLiteral(".1"));
}

} // namespace

QString TechnicalLog::filePath() { return InstallFolder::file(QStringLiteral("Logs/tkavlo.log")); }

void TechnicalLog::write(const QString &area, const QString &text)
{
    try {
        const std::lock_guard<std::mutex> guarda(trava());
        const QString arquivo = filePath();
        QDir().mkpath(QFileInfo(arquivo).path());
        // A missing file has size 0 and is not rotated.
        if (QFileInfo(arquivo).size() >= kTamanhoMaximo)
            girar(arquivo);
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            return;
        QString linha = text.trimmed();
        // "\r\n" goes first, or its "\r" would be left behind.
        linha.replace(QStringLiteral("\r\n"), QStringLiteral(" | ")).replace(QLatin1Char('\n'), QStringLiteral(" | "));
        f.write((QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QStringLiteral(" [") + area +
                 QStringLiteral("] ") + linha + QLatin1Char('\n'))
                    .toUtf8());
    } catch (...) {
    }
}

} // namespace tkavlo
