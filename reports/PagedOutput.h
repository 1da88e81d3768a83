#pragma once
// What the PDF writer and the printer share: a page's layout and painting every page.
#include "RenderedReport.h"
#include "ReportPainter.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>

namespace tkavlo::reports {

inline QPageLayout layoutFor(const RenderedPage &page)
{
    return QPageLayout(QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       page.size.width() > page.size.height() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Paints every page on a device that supports newPage(); `setPageLayout` applies each page's size.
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

} // namespace tkavlo::reports
