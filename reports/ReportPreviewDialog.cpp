/*
 * Wraps the page view in a modal-capable window with a tool bar for paging, zooming, printing and
 * saving, and decides between printing directly and showing that window. The tool bar drives the
 * view's slots, and the view answers with pageChanged, which updates the page counter. Printing
 * and saving both read the report back from the view, and their ReportErrors end in a message box
 * instead of leaving the slot.
 */
#include "ReportPreviewDialog.h"

#include "ReportError.h"
#include "ReportPageView.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace tkavlo::reports {

ReportPreviewDialog::ReportPreviewDialog(const RenderedReport &report, const PrintOptions &printOptions,
                                         QWidget *parent)
    : QDialog(parent), view_(new ReportPageView), pageInfo_(new QLabel), printOptions_(printOptions)
{
    setWindowTitle(QStringLiteral("TRAVEK - Visualização de Impressão"));
    auto *bar = new QToolBar;
    bar->addAction(QStringLiteral("Primeiro"), view_, &ReportPageView::firstPage);
    bar->addAction(QStringLiteral("Anterior"), view_, &ReportPageView::previousPage);
    bar->addAction(QStringLiteral("Próximo"), view_, &ReportPageView::nextPage);
    bar->addAction(QStringLiteral("Último"), view_, &ReportPageView::lastPage);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Mais Zoom"), view_, &ReportPageView::zoomIn);
    bar->addAction(QStringLiteral("Menos Zoom"), view_, &ReportPageView::zoomOut);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Imprimir"), this, &ReportPreviewDialog::printReport);
    bar->addAction(QStringLiteral("Salvar PDF"), this, &ReportPreviewDialog::savePdf);
    bar->addSeparator();
    bar->addWidget(pageInfo_);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Fechar"), this, &QDialog::accept);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(view_);
    // The signal's index is 0-based: index 0 of 3 pages reads "Página 1 de 3", while an empty
    // report reads "Página 0 de 0".
    connect(view_, &ReportPageView::pageChanged, this, [this](int index, int count) {
        pageInfo_->setText(QStringLiteral("Página %1 de %2").arg(count ? index + 1 : 0).arg(count));
    });
    // Held as a replaceable function, so a caller can supply the file name without a file dialog.
    choosePdfFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("TRAVEK - Salvar PDF"), QString(),
                                            QStringLiteral("PDF (*.pdf)"));
    };
    // Comes after the connection above, because setReport() emits pageChanged at once and that
    // first signal fills the page counter.
    view_->setReport(report);
}

void ReportPreviewDialog::printReport()
{
    try {
        // Works on a copy, so the stored options stay as the caller gave them.
        PrintOptions options = printOptions_;
        options.askPrinter = true;
        // Qualified because this slot has the same name and would hide the free function. The
        // result is ignored: cancelling the print dialog just returns to the preview.
        tkavlo::reports::printReport(view_->report(), options);
    } catch (const ReportError &e) {
        showError(e.message());
    }
}

void ReportPreviewDialog::savePdf()
{
    // An unset function and a cancelled choice both give an empty name, which saves nothing.
    const QString file = choosePdfFile ? choosePdfFile() : QString();
    if (file.isEmpty())
        return;
    try {
        // The suffix is added only when missing, whatever its case: "cupom" becomes "cupom.pdf",
        // "cupom.PDF" stays.
        writePdf(view_->report(), file.endsWith(u".pdf", Qt::CaseInsensitive) ? file : file + QStringLiteral(".pdf"));
    } catch (const ReportError &e) {
        showError(e.message());
    }
}

void ReportPreviewDialog::showError(const QString &text)
{
    QMessageBox::critical(this, QStringLiteral("TRAVEK - Impressão"), text);
}

bool printOrPreview(const RenderedReport &report, const PrintOptions &options)
{
    // Printing to a file needs no printer, so the lookup is skipped when an output file is given.
    if (!options.outputFile.isEmpty() || printerExists(options.printerName))
        return printReport(report, options);
    PrintOptions escolha = options;
    // printReport() looks the printer up before it opens its dialog, so keeping a name the system
    // does not know would end in an error before the operator could choose.
    escolha.printerName.clear(); // "Imprimir" in the preview asks for the printer
    ReportPreviewDialog dialog(report, escolha, QApplication::activeWindow());
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
    // Reached when the window closes, whether or not anything was printed or saved in it.
    return true;
}

} // namespace tkavlo::reports
