#pragma once
#include "RenderedReport.h"
#include "ReportData.h"
#include "ReportTemplate.h"
#include "TextMetrics.h"

namespace tkavlo::reports {

// Lays a template out with its data: bands in order, the detail band once per row of the
// detail pipeline, header bands on top of every page, growing elements stretching their
// band, page breaks between bands (none on continuous paper, whose single page is as
// tall as its content).
class ReportLayout {
public:
    explicit ReportLayout(TextMetrics &metrics) : metrics_(metrics) {}
    RenderedReport layout(const ReportTemplate &tpl, const ReportData &data);

    // The text a data field shows for a value: numbers through the display format,
    // dates "dd/MM/yyyy", date-times "dd/MM/yyyy hh:mm:ss".
    static QString displayText(const QVariant &value, const QString &format);

private:
    struct PlacedBand {
        double height = 0;
        QList<DrawOp> ops;
    };
    PlacedBand place(const ReportTemplate &tpl, const ReportBand &band, const ReportData &data,
                     const DataRow *detailRow);
    void placeElement(const ReportTemplate &tpl, const ReportElement &e, const ReportData &data,
                      const DataRow *detailRow, PlacedBand &out);
    QString elementText(const ReportTemplate &tpl, const ReportElement &e, const ReportData &data,
                        const DataRow *detailRow) const;

    TextMetrics &metrics_;
    int page_ = 0;  // 1-based number of the page being laid out
};

} // namespace tkavlo::reports
