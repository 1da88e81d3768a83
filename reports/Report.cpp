/*
 * Renders a report from its template and data, and offers helpers that change template elements by
 * name. The helpers are meant for the beforePrint callback, which runs before the layout measures
 * anything.
 */
#include "Report.h"

#include "ReportError.h"
#include "ReportLayout.h"
#include "TextMetrics.h"

#include <QImageReader>

namespace tkavlo::reports {

Report::Report(ReportTemplate tpl) : template_(std::move(tpl)) {}

RenderedReport Report::render() const
{
    // Working on a copy keeps the callback's changes from piling up over repeated renderings.
    ReportTemplate tpl = template_;
    if (beforePrint)
        beforePrint(tpl);
    // The time is stamped on a copy too, so a later rendering gets its own time.
    ReportData data = data_;
    if (!data.printedAt.isValid())
        data.printedAt = QDateTime::currentDateTime();
    TextMetrics metrics;
    return ReportLayout(metrics).layout(tpl, data);
}

void Report::exportPdf(const QString &fileName) const { writePdf(render(), fileName); }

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
    // Checked before any element is touched, so a failed load leaves the template unchanged.
    if (image.isNull())
        throw ReportError(QStringLiteral("Não foi possível carregar a imagem \"%1\": %2")
                              .arg(fileName, reader.errorString()));
    for (ReportElement *e : tpl.elementsNamed(element))
        e->image = image;
}

} // namespace tkavlo::reports
