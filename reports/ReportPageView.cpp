/*
 * Shows one page at a time as a bitmap in a label inside a scroll area. A new report, page or zoom
 * is stored first and then goes through refresh(), which redraws the label and emits pageChanged.
 */
#include "ReportPageView.h"

#include "ReportPainter.h"

#include <QLabel>
#include <QPixmap>

namespace tkavlo::reports {

ReportPageView::ReportPageView(QWidget *parent) : QScrollArea(parent), pageLabel_(new QLabel)
{
    setBackgroundRole(QPalette::Dark);
    setAlignment(Qt::AlignCenter);
    pageLabel_->setContentsMargins(30, 30, 30, 30);
    setWidget(pageLabel_);
    setWidgetResizable(false);
}

void ReportPageView::setReport(const RenderedReport &report)
{
    report_ = report;
    page_ = 0;
    refresh();
}

void ReportPageView::showPage(int index)
{
    // std::clamp needs an upper bound not below the lower one, and here it would be -1.
    if (pageCount() == 0)
        return;
    page_ = std::clamp(index, 0, pageCount() - 1);
    refresh();
}

void ReportPageView::setZoom(int percent)
{
    zoom_ = std::clamp(percent, 10, 400);
    refresh();
}

void ReportPageView::refresh()
{
    if (pageCount() == 0) {
        pageLabel_->clear();
    } else {
        // 100 percent is 96 dpi, so a zoom of 150 renders the page at 144 dpi.
        pageLabel_->setPixmap(QPixmap::fromImage(pageImage(report_.pages[page_], 96.0 * zoom_ / 100.0)));
    }
    // The scroll area does not resize its widget, so the label has to take the new pixmap's size
    // itself.
    pageLabel_->adjustSize();
    Q_EMIT pageChanged(page_, pageCount());
}

} // namespace tkavlo::reports
