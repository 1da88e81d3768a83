#include "ReportOutput.h"

#include "ReportError.h"
#include "ReportPainter.h"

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
    const QFileInfo info(fileName);
    if (!QDir().mkpath(info.absolutePath()))
        throw ReportError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(info.absolutePath()));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                              .arg(fileName, file.errorString()));
    writePdf(report, file);
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(QStringLiteral("Erro ao gravar o arquivo PDF \"%1\".").arg(fileName));
}

void writePdf(const RenderedReport &report, QIODevice &stream)
{
    QPdfWriter writer(&stream);
    writePdfTo(report, writer);
}

bool printReport(const RenderedReport &report, const PrintOptions &options)
{
    if (report.pages.isEmpty())
        return true;
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.outputFile);
    } else {
        const bool byName = !options.printerName.isEmpty()
                            && options.printerName.compare(u"Default", Qt::CaseInsensitive) != 0;
        const QPrinterInfo info = byName ? QPrinterInfo::printerInfo(options.printerName)
                                         : QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            throw ReportError(byName ? QStringLiteral("Impressora \"%1\" não encontrada.").arg(options.printerName)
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
