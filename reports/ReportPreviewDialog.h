#pragma once
#include "RenderedReport.h"
#include "ReportOutput.h"

#include <QDialog>

#include <functional>

class QLabel;

namespace tkavlo::reports {

class ReportPageView;

// The preview window of a report: page through, zoom, print, save as PDF.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    // `printOptions` are used by "Imprimir" (the operator picks the printer).
    ReportPreviewDialog(const RenderedReport &report, const PrintOptions &printOptions, QWidget *parent = nullptr);
    ReportPageView *view() const { return view_; }

    // Chooses the PDF file name for "Salvar PDF"; the default asks with a file dialog.
    std::function<QString()> choosePdfFile;

public Q_SLOTS:
    void printReport();
    void savePdf();

private:
    void showError(const QString &text);
    ReportPageView *view_;
    QLabel *pageInfo_;
    PrintOptions printOptions_;
};

// Prints as printReport does; when the system has no such printer (nor a default one for an
// empty name), shows the pages in the preview window instead, modal and maximised, where the
// operator saves them as PDF or prints them on a printer of their choice.
bool printOrPreview(const RenderedReport &report, const PrintOptions &options);

} // namespace tkavlo::reports
