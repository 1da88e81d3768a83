/*
 * Lays out small templates and checks the result at three levels: the draw operations of the
 * rendered pages, the PDF or printer output, and the preview dialog. Most tests start from the
 * same listing template, fill its data sets by name and then render, export or print it. Page
 * height decides the paper: a positive height splits the rows over pages, and zero gives one
 * continuous page. A Qt application must be running, since the preview test uses an event loop and
 * a modal window.
 */
#include "reports/Report.h"
#include "reports/ReportError.h"
#include "reports/ReportLayout.h"
#include "reports/ReportPageView.h"
#include "reports/ReportPreviewDialog.h"

#include "PrintTestKit.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tkavlo::reports;
using E = ReportElement;

namespace {

// A listing: a title, a header with the column caption, one detail band per row, a summary.
ReportTemplate listing(double pageHeight)
{
    ReportTemplate t;
    t.name = QStringLiteral("listagem");
    // A height of 0 means continuous paper, as the tests that call listing(0) expect.
    t.pageSize = QSizeF(100, pageHeight);
    t.marginTop = t.marginBottom = 5;
    t.marginLeft = t.marginRight = 5;
    t.detailPipeline = QStringLiteral("Linhas");
    t.addBand(BandKind::Title, 8).add(E::label(0, 0, 90, QStringLiteral("TITULO UNICO")).named("titulo"));
    t.addBand(BandKind::Header, 6).add(E::label(0, 0, 40, QStringLiteral("CABECALHO")));
    ReportBand &d = t.addBand(BandKind::Detail, 5);
    d.add(E::dataField(0, 0, 30, QStringLiteral("Linhas"), QStringLiteral("NOME")));
    d.add(E::dataField(0, 40, 30, QStringLiteral("Linhas"), QStringLiteral("VALOR"), QStringLiteral("#,0.00")).alignRight());
    t.addBand(BandKind::Summary, 6).add(E::dataField(0, 40, 30, QStringLiteral("Totais"), QStringLiteral("TOTAL"), QStringLiteral("R$ #,##0.00")));
    return t;
}

QList<DataRow> rows(int n)
{
    // Rows count from 1 and VALOR is i * 1000.5, so row 20 holds 20010 and prints as "20.010,00".
    QList<DataRow> out;
    for (int i = 1; i <= n; ++i)
        out.append(DataRow{{"NOME", QStringLiteral("Linha %1").arg(i)}, {"VALOR", i * 1000.5}});
    return out;
}

int count(const QString &text, const QString &what) { return text.count(what); }

} // namespace

TEST(ReportLayout, RepeatsDetailPerRowAndHeaderPerPage)
{
    // With 5 of margin at each end, 50 remain. The first page loses 14 to title and header and
    // fits 7 rows of 5; later pages lose 6 and fit 8. Twenty rows therefore need three pages.
    Report r(listing(60));  // room for a handful of rows per page
    r.data().setRows(QStringLiteral("Linhas"), rows(20));
    // The total is supplied as data and differs from the sum of the rows, so the summary can show
    // it only by reading Totais.
    r.data().setRow(QStringLiteral("Totais"), DataRow{{"TOTAL", 210010.0}});
    const RenderedReport out = r.render();
    ASSERT_GT(out.pages.size(), 2);
    const QString text = out.plainText();
    EXPECT_EQ(count(text, QStringLiteral("TITULO UNICO")), 1);
    EXPECT_EQ(count(text, QStringLiteral("CABECALHO")), out.pages.size());
    EXPECT_TRUE(text.contains(QStringLiteral("Linha 20")));
    EXPECT_TRUE(text.contains(QStringLiteral("20.010,00")));
    EXPECT_TRUE(text.contains(QStringLiteral("R$ 210.010,00")));
    // Nothing below the bottom margin.
    for (const RenderedPage &page : out.pages)
        for (const DrawOp &op : page.ops)
            EXPECT_LE(op.rect.bottom(), 60 - 5 + 0.01);
}

TEST(ReportLayout, ContinuousPaperIsOnePageAsTallAsItsContent)
{
    // Fifty rows would overflow a fixed page, so a single page shows that height 0 turns page
    // breaks off.
    Report r(listing(0));
    r.data().setRows(QStringLiteral("Linhas"), rows(50));
    const RenderedReport out = r.render();
    ASSERT_EQ(out.pages.size(), 1);
    // margins 5 + title 8 + header 6 + 50 rows of 5 + summary 6 + margin 5
    EXPECT_NEAR(out.pages[0].size.height(), 5 + 8 + 6 + 250 + 6 + 5, 0.01);
}

TEST(ReportLayout, GrowingMemoWrapsAtWordsAndPushesWhatIsBelow)
{
    ReportTemplate t;
    t.pageSize = QSizeF(80, 0);
    // The label is placed at 5, inside the space the memo needs once wrapped, so the two would
    // overlap if the layout did not move it down.
    ReportBand &b = t.addBand(BandKind::Title, 10);
    b.add(E::memo(0, 0, 30, QStringLiteral("palavra ")
                                .repeated(12)
                                .trimmed()));
    b.add(E::label(5, 0, 30, QStringLiteral("ABAIXO")));
    TextMetrics metrics;
    // The same metrics object measures the text in the layout and in the checks below, so the
    // width comparison does not depend on which fonts are installed.
    const RenderedReport out = ReportLayout(metrics).layout(t, ReportData{});
    const DrawOp &memo = out.pages[0].ops[0];
    ASSERT_GT(memo.lines.size(), 2);
    for (const QString &line : memo.lines) {
        // The space at a break belongs to neither line.
        EXPECT_FALSE(line.startsWith(u' ') || line.endsWith(u' '));
        EXPECT_LE(metrics.width(memo.font, line), 30.0 + 0.01);
        EXPECT_TRUE(line.split(u' ').contains(QStringLiteral("palavra"))) << line.toStdString();
    }
    const DrawOp &below = out.pages[0].ops[1];
    EXPECT_GE(below.rect.top(), memo.rect.bottom() - 0.01);
    EXPECT_GT(out.pages[0].size.height(), 10.0);
}

TEST(ReportLayout, BeforePrintWorksOnACopyAndImageErrorsAbandonTheRun)
{
    // The hook changes the title of the template it is given. The render must show the new text
    // while the report's own template keeps the old one, otherwise a second print would start from
    // altered content.
    Report r(listing(0));
    int runs = 0;
    r.beforePrint = [&](ReportTemplate &t) {
        ++runs;
        setText(t, QStringLiteral("titulo"), QStringLiteral("NOVO TITULO"));
    };
    EXPECT_TRUE(r.render().plainText().contains(QStringLiteral("NOVO TITULO")));
    EXPECT_EQ(r.reportTemplate().elementsNamed(QStringLiteral("titulo"))[0]->text, QStringLiteral("TITULO UNICO"));
    // The hook runs once for one render, so its side effects are not repeated.
    EXPECT_EQ(runs, 1);

    QTemporaryDir dir;
    const QString notAnImage = dir.filePath(QStringLiteral("logo.png"));
    QFile f(notAnImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The name ends in .png but the content is plain text, so the error has to come from reading
    // the image and not from a missing file.
    f.write("isto não é uma imagem");
    f.close();
    r.beforePrint = [&](ReportTemplate &t) { setImageFile(t, QStringLiteral("titulo"), notAnImage); };
    const QString pdf = dir.filePath(QStringLiteral("x.pdf"));
    try {
        r.exportPdf(pdf);
        FAIL() << "a logo that is not an image must stop the print";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().contains(notAnImage));
    }
    // The failed export must leave no file behind that could be taken for a finished report.
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(ReportOutput, PrinterErrorsAreClearPortugueseMessages)
{
    Report r(listing(0));
    PrintOptions options;
    options.printerName = QStringLiteral("IMPRESSORA_QUE_NAO_EXISTE");
    try {
        r.printTo(options);
        FAIL() << "printing to a missing printer must fail";
    } catch (const ReportError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impressora \"IMPRESSORA_QUE_NAO_EXISTE\" não encontrada."));
    }
    QTemporaryDir dir;
    try {
        // /proc accepts no new directories or files, even from root, so the write fails whoever
        // runs the test.
        r.exportPdf(QStringLiteral("/proc/nao/pode/x.pdf"));
        FAIL() << "an unwritable PDF must fail";
    } catch (const ReportError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível")));
    }
    // Printing to a file goes through the printer path and gives a readable PDF.
    options.printerName.clear();
    // With the printer name cleared and an output file set, printTo needs no installed printer.
    options.outputFile = dir.filePath(QStringLiteral("impresso.pdf"));
    r.data().setRows(QStringLiteral("Linhas"), rows(3));
    ASSERT_TRUE(r.printTo(options));
    EXPECT_TRUE(tkavlo::test::pdfText(options.outputFile).contains(QStringLiteral("Linha 3")));
}

TEST(ReportPreview, PagesThroughAndZoomsInStepsOfTen)
{
    ReportTemplate t = listing(60);
    t.device = OutputDevice::Screen;
    Report r(t);
    r.data().setRows(QStringLiteral("Linhas"), rows(20));
    // These starting values cannot satisfy the checks at the end, so the test fails if the
    // callback never runs.
    int pages = 0, shownPage = -1, zoom = 0;
    // print() blocks in the dialog's event loop, so the callback is queued first and runs once
    // that loop is turning.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<ReportPreviewDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        ReportPageView *view = dialog->view();
        pages = view->pageCount();
        view->lastPage();
        view->previousPage();
        // Pages are numbered from 0, so one step back from the last is pages - 2.
        shownPage = view->currentPage();
        view->zoomIn();
        view->zoomIn();
        view->zoomOut();
        // Two steps in and one out leave a net step of ten: 100, 110, 120, 110.
        zoom = view->zoom();
        // Accepting closes the dialog, which lets print() return true.
        dialog->accept();
    });
    EXPECT_TRUE(r.print());
    EXPECT_GT(pages, 2);
    EXPECT_EQ(shownPage, pages - 2);
    EXPECT_EQ(zoom, 110);
}
