#pragma once
#include "RenderedReport.h"

#include <QScrollArea>

class QLabel;

namespace tkavlo::reports {

// Shows one page of a laid-out report at a zoom percentage; pages through the report.
// The viewer windows put their own tool bars around it.
class ReportPageView : public QScrollArea {
    Q_OBJECT
public:
    explicit ReportPageView(QWidget *parent = nullptr);

    void setReport(const RenderedReport &report);
    const RenderedReport &report() const { return report_; }
    int pageCount() const { return report_.pages.size(); }
    int currentPage() const { return page_; }  // 0-based
    int zoom() const { return zoom_; }         // percent

public Q_SLOTS:
    void firstPage() { showPage(0); }
    void previousPage() { showPage(page_ - 1); }
    void nextPage() { showPage(page_ + 1); }
    void lastPage() { showPage(pageCount() - 1); }
    void showPage(int index);
    void setZoom(int percent);  // kept between 10 and 400
    void zoomIn() { setZoom(zoom_ + 10); }
    void zoomOut() { setZoom(zoom_ - 10); }

Q_SIGNALS:
    void pageChanged(int index, int count);

private:
    void refresh();
    RenderedReport report_;
    QLabel *pageLabel_;
    int page_ = 0;
    int zoom_ = 100;
};

} // namespace tkavlo::reports
