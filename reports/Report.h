#pragma once
#include "RenderedReport.h"
#include "ReportData.h"
#include "ReportOutput.h"
#include "ReportTemplate.h"

#include <functional>

class QWidget;

namespace tkavlo::reports {

// One report run: a template, its data pipelines and a before-print callback, sent to
// the template's device.
//
//   Report r(myTemplate());
//   r.data().setRow("Cupom", cupomRow);
//   r.data().setRows("CupomItens", itemRows);
//   r.beforePrint = [&](ReportTemplate &t) { setText(t, "lblTroco", troco); };
//   r.print();             // printer, preview or PDF, as the template says
//   r.exportPdf(fileName); // or straight to a PDF file
class Report {
public:
    explicit Report(ReportTemplate tpl);

    ReportTemplate &reportTemplate() { return template_; }
    const ReportTemplate &reportTemplate() const { return template_; }
    ReportData &data() { return data_; }

    // Runs on a copy of the template before each rendering (fill labels, load images,
    // hide elements). Exceptions abandon the rendering and reach the caller.
    std::function<void(ReportTemplate &)> beforePrint;

    // Before-print, then layout. Sets the data's print time to now when it has none.
    RenderedReport render() const;

    // Printer device: prints (template's printer name, "Default" or empty = default
    // printer), or shows the preview when the system has no such printer (printOrPreview).
    // Screen device: modal preview, maximised. Pdf device: writes pdfFileName.
    // Returns false when the operator cancelled a print dialog. print, printTo and preview
    // are in tkavlo_reports_printing.
    bool print(QWidget *previewParent = nullptr) const;
    void exportPdf(const QString &fileName) const;
    bool printTo(const PrintOptions &options) const;
    void preview(QWidget *parent = nullptr) const;

    QString pdfFileName;  // Pdf device output
    int copies = 1;

private:
    ReportTemplate template_;
    ReportData data_;
};

// Before-print helpers: change every element of that name. setImageFile throws
// ReportError when the file is not a readable image.
void setText(ReportTemplate &tpl, const QString &element, const QString &text);
void setVisible(ReportTemplate &tpl, const QString &element, bool visible);
void setImageFile(ReportTemplate &tpl, const QString &element, const QString &fileName);

} // namespace tkavlo::reports
