#include "Report.h"

#include "ReportError.h"
#include "ReportLayout.h"
#include "ReportPreviewDialog.h"
#include "TextMetrics.h"

#include <QImageReader>

namespace tkavlo::reports {

Report::Report(ReportTemplate tpl) : template_(std::move(tpl)) {}

RenderedReport Report::render() const
{
    ReportTemplate tpl = template_;
    if (beforePrint)
        beforePrint(tpl);
    ReportData data = data_;
    if (!data.printedAt.isValid())
        data.printedAt = QDateTime::currentDateTime();
    TextMetrics metrics;
    return ReportLayout(metrics).layout(tpl, data);
}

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

void Report::exportPdf(const QString &fileName) const { writePdf(render(), fileName); }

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

void setText(ReportTemplate &tpl, const QString &element, const QString &text)
{
    for (ReportElement *e : tpl.elementsNamed(element))
        e->text = text;
}

void setVisible(ReportTemplate &tpl, const QString &element, bool visible)
{
    for (ReportElement *e : tpl.elementsNamed(element))
        e->visible = visible;
}

void setImageFile(ReportTemplate &tpl, const QString &element, const QString &fileName)
{
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        throw ReportError(QStringLiteral("Não foi possível carregar a imagem \"%1\": %2")
                              .arg(fileName, reader.errorString()));
    for (ReportElement *e : tpl.elementsNamed(element))
        e->image = image;
}

} // namespace tkavlo::reports
