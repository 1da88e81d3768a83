/*
 * Sends a rendered report to a system printer or, when an output file is given, to a PDF made by
 * the same QPrinter. The printer object is set up step by step, then optionally offered to the
 * operator in a dialog, and only then painted on. Printer lookup is shared with printerExists(),
 * so both treat a name alike.
 */
#include "ReportOutput.h"

#include "PagedOutput.h"
#include "ReportError.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace tkavlo::reports {

namespace {

// Empty or "Default" names the system's default printer.
bool porNome(const QString &printerName)
{
    // Any casing counts, so "DEFAULT" and an empty name both give false.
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
    // Nothing to print counts as success and needs no printer; it also guards the first() call
    // below.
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
    // Zero or a negative number leaves the printer's own copy count in place.
    if (options.copies > 0 && printer.copyCount() != options.copies)
        printer.setCopyCount(options.copies);
    // A print dialog is a widget and needs a QApplication; under a plain QCoreApplication the job
    // goes out without asking.
    if (options.askPrinter && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The dialog edits this same printer object, so it has to run after the defaults are set
        // and before painting begins. What the operator picks there replaces them.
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
    // Checked after end(), which closes the job, so that a failure while finishing it is reported
    // too.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw ReportError(QStringLiteral("Erro ao imprimir na impressora \"%1\".").arg(printer.printerName()));
    return true;
}

} // namespace tkavlo::reports
