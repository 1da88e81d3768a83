#include "Report.h"

#include "ReportPreviewDialog.h"

// The report on paper or on screen: apart from rendering and PDF, which need no windows.
namespace tkavlo::reports {

bool Report::print(QWidget *previewParent) const
{
    switch (template_.device) {
    case OutputDevice::Screen:
        preview(previewParent);
        return true;
    case OutputDevice::Pdf:
        exportPdf(pdfFileName);
        return true;
    case OutputDevice::Printer:
        break;
    }
    PrintOptions options;
    options.printerName = template_.printerName;
    options.copies = copies;
    // A machine without that printer shows the pages in the preview instead.
    return printOrPreview(render(), options);
}

bool Report::printTo(const PrintOptions &options) const { return printReport(render(), options); }

void Report::preview(QWidget *parent) const
{
    PrintOptions options;
    options.printerName = template_.printerName;
    options.copies = copies;
    ReportPreviewDialog dialog(render(), options, parent);
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

} // namespace tkavlo::reports
