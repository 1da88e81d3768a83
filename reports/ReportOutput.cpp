/*
 * Turns a rendered report into PDF, on a device the caller supplies or in a named file. The file
 * overload calls the stream one with a memory buffer, so the disk is touched only once the
 * document is complete. A painter that cannot start and a failed write both surface as
 * ReportError.
 */
#include "ReportOutput.h"

#include "ReportError.h"
#include "PagedOutput.h"

#include "fiscal/core/arquivo.hpp"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPdfWriter>

#include <system_error>

namespace tkavlo::reports {
namespace {

void writePdfTo(const RenderedReport &report, QPdfWriter &writer)
{
    writer.setResolution(600);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("tKavlo"));
    // Set before begin(), which opens the first page with the layout then in force; an empty
    // report has no first page to take one from.
    if (!report.pages.isEmpty())
        writer.setPageLayout(layoutFor(report.pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Não foi possível gerar o PDF."));
    paintAll(report, writer, painter);
    painter.end();
}

} // namespace

void writePdf(const RenderedReport &report, const QString &fileName)
{
    // Rendered in memory, then written as a whole: a PDF on disk is never half a receipt.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writePdf(report, buffer);
    buffer.close();
    try {
        fiscal::GravarArquivoDuravel(QFileInfo(fileName).absoluteFilePath().toStdString(),
                                     std::string_view(buffer.data().constData(), size_t(buffer.data().size())));
    } catch (const std::system_error &e) {
        // Both values go into a single arg() call, so a "%2" inside the file name is not taken for
        // a placeholder.
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                              .arg(fileName, QString::fromLocal8Bit(e.code().message().c_str())));
    }
}

void writePdf(const RenderedReport &report, QIODevice &stream)
{
    QPdfWriter writer(&stream);
    writePdfTo(report, writer);
}

} // namespace tkavlo::reports
