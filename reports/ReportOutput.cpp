#include "ReportOutput.h"

#include "ReportError.h"
#include "ReportPainter.h"

#include "fiscal/core/arquivo.hpp"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QApplication>

#include <system_error>

namespace tkavlo::reports {
namespace {

QPageLayout layoutFor(const RenderedPage &page)
{
    return QPageLayout(QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       page.size.width() > page.size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints every page on a device that supports newPage(); `setPage` applies each page's size.
template <typename Device>
void paintAll(const RenderedReport &report, Device &device, QPainter &painter)
{
    for (int i = 0; i < report.pages.size(); ++i) {
        if (i > 0) {
            device.setPageLayout(layoutFor(report.pages[i]));
            device.newPage();
        }
        const double k = device.resolution() / 25.4;
        paintPage(painter, report.pages[i], k);
    }
}

void writePdfTo(const RenderedReport &report, QPdfWriter &writer)
{
    writer.setResolution(600);
    writer.setTitle(report.title);
    writer.setCreator(QStringLiteral("tKavlo"));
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
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                              .arg(fileName, QString::fromLocal8Bit(e.code().message().c_str())));
    }
}

void writePdf(const RenderedReport &report, QIODevice &stream)
{
    QPdfWriter writer(&stream);
    writePdfTo(report, writer);
}

namespace {

// Empty or "Default" names the system's default printer.
bool porNome(const QString &printerName)
{
    return !printerName.isEmpty() && printerName.compare(u"Default", Qt::CaseInsensitive) != 0;
}

QPrinterInfo printerNamed(const QString &printerName)
{
    return porNome(printerName) ? QPrinterInfo::printerInfo(printerName) : QPrinterInfo::defaultPrinter();
}

} // namespace

bool printerExists(const QString &printerName) { return !printerNamed(printerName).isNull(); }

bool printReport(const RenderedReport &report, const PrintOptions &options)
{
    if (report.pages.isEmpty())
        return true;
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.outputFile);
    } else {
        const QPrinterInfo info = printerNamed(options.printerName);
        if (info.isNull()) {
            throw ReportError(porNome(options.printerName)
                                  ? QStringLiteral("Impressora \"%1\" não encontrada.").arg(options.printerName)
                                  : QStringLiteral("Nenhuma impressora padrão configurada no sistema."));
        }
        printer.setPrinterName(info.printerName());
    }
    printer.setDocName(options.jobTitle.isEmpty() ? report.title : options.jobTitle);
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report.pages.first()));
    if (options.copies > 0 && printer.copyCount() != options.copies)
        printer.setCopyCount(options.copies);
    if (options.askPrinter && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QPrintDialog dialog(&printer);
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw ReportError(QStringLiteral("Não foi possível imprimir na impressora \"%1\".")
                              .arg(options.outputFile.isEmpty() ? printer.printerName() : options.outputFile));
    }
    paintAll(report, printer, painter);
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw ReportError(QStringLiteral("Erro ao imprimir na impressora \"%1\".").arg(printer.printerName()));
    return true;
}

} // namespace tkavlo::reports
