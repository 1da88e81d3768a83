/*
 * Runs command-line tools on printed files and turns what they write into text, a page count, an
 * image path or a list of codes. Every helper goes through run, which blocks until the tool ends
 * and turns a failure into std::runtime_error. The tools must be installed where QProcess can find
 * them.
 */
#include "PrintTestKit.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <stdexcept>

namespace tkavlo::test {
namespace {

// allowNonZero drops the exit checks but not the 60-second limit. A program that cannot start also
// ends in "did not finish", because waitForFinished returns false for it.
QByteArray run(const QString &program, const QStringList &args, bool allowNonZero = false)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        throw std::runtime_error((program + QStringLiteral(" did not finish")).toStdString());
    if (!allowNonZero && (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
    return p.readAllStandardOutput();
}

} // namespace

QString pdfText(const QString &pdfFile)
{
    // The final "-" sends the text to standard output, where run collects it.
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdfFile, QStringLiteral("-")}));
}

int pdfPageCount(const QString &pdfFile)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {pdfFile}));
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // Returns 0 when pdfinfo prints no page line.
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString pdfPageToPng(const QString &pdfFile, const QString &pngPrefix, int dpi)
{
    // -singlefile keeps the page number out of the file name, which the returned path relies on.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                     QStringLiteral("1"), QStringLiteral("-singlefile"), pdfFile, pngPrefix});
    return pngPrefix + QStringLiteral(".png");
}

QStringList qrCodesOnImage(const QString &imageFile)
{
    // zbarimg exits with 4 when it finds no symbol.
    const QString out = QString::fromUtf8(run(QStringLiteral("zbarimg"),
                                              {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                               QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), imageFile},
                                              true));
    // Skipping empty parts drops the piece after the last newline, so no output gives an empty
    // list.
    QStringList codes = out.split(u'\n', Qt::SkipEmptyParts);
    return codes;
}

} // namespace tkavlo::test
