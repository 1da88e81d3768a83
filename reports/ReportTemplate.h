#pragma once
// The declarative description of a banded report: page, bands, elements. Positions and
// sizes are millimetres from the band's top-left corner; fonts are in points.
//
//   ReportTemplate t;
//   t.pageSize = {80, 297};
//   ReportBand &h = t.addBand(BandKind::Header, 10.0);
//   h.add(Element::label(1.0, 0.0, 30.0, "Cupom Não Fiscal").bold());
//   h.add(Element::dataField(1.0, 40.0, 20.0, "Cupom", "COD_CUPOM").alignRight());
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace tkavlo::reports {

struct FontStyle {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    friend bool operator==(const FontStyle &, const FontStyle &) = default;
};

enum class ElementKind {
    Label,          // fixed text (or text set by the before-print callback)
    DataField,      // a field of the current row of a pipeline, with a display format
    SystemVariable, // the report's date and time ("DD/MM/YYYY hh:nn:ss")
    PageNumber,     // the number of the page the element is printed on, after its text
    Image,          // picture drawn into its box
    Line,           // horizontal line across its width
    Memo,           // text wrapped at word boundaries; the box grows with it
    Squares,        // filled rectangles (element-relative mm): QR codes and other symbols
};

enum class HAlign { Left, Center, Right };

struct ReportElement {
    ElementKind kind = ElementKind::Label;
    QString name;           // for the before-print callback
    double top = 0, left = 0;
    double width = 0;       // <= 0: up to the band's right edge
    double height = 0;      // <= 0: one line of the element's font
    FontStyle font;
    HAlign align = HAlign::Left;
    QString text;           // Label, Memo
    QString pipeline;       // DataField: pipeline name
    QString field;          // DataField: column name
    QString displayFormat;  // DataField numbers; "dd/MM/yyyy" style for dates
    bool grows = false;     // Label/Memo/DataField: height follows the wrapped text
    bool wordWrap = false;  // Label/DataField: wrap at words (Memo always wraps)
    bool visible = true;
    QImage image;                     // Image
    bool stretch = true;              // Image: fill the box (else natural size, shrunk to fit)
    bool keepAspect = false;          // Image: keep proportions when stretching
    bool center = true;               // Image: centre inside the box
    double lineWidth = 0.75;          // Line: points
    QList<QRectF> squares;            // Squares
    QColor fill = Qt::black;          // Squares

    // Factories for the element kinds.
    static ReportElement label(double top, double left, double width, const QString &text = {});
    static ReportElement memo(double top, double left, double width, const QString &text = {});
    static ReportElement dataField(double top, double left, double width, const QString &pipeline,
                                   const QString &field, const QString &format = {});
    static ReportElement systemDateTime(double top, double left, double width);
    // "Pág. 2": `prefix` followed by the page number.
    static ReportElement pageNumber(double top, double left, double width, const QString &prefix = {});
    static ReportElement picture(double top, double left, double width, double height);
    static ReportElement line(double top, double left = 0, double width = 0, double points = 0.75);
    static ReportElement squaresBox(double top, double left, double width, double height, QList<QRectF> squares);

    // Fluent adjustments.
    ReportElement &named(const QString &n) { name = n; return *this; }
    ReportElement &withFont(const FontStyle &f) { font = f; return *this; }
    ReportElement &size(double pt) { font.pointSize = pt; return *this; }
    ReportElement &family(const QString &f) { font.family = f; return *this; }
    ReportElement &bold(bool on = true) { font.bold = on; return *this; }
    ReportElement &italic(bool on = true) { font.italic = on; return *this; }
    ReportElement &underline(bool on = true) { font.underline = on; return *this; }
    ReportElement &color(const QColor &c) { font.color = c; return *this; }
    ReportElement &alignRight() { align = HAlign::Right; return *this; }
    ReportElement &alignCenter() { align = HAlign::Center; return *this; }
    ReportElement &growing() { grows = true; wordWrap = true; return *this; }
    ReportElement &withHeight(double h) { height = h; return *this; }
    ReportElement &format(const QString &f) { displayFormat = f; return *this; }
};

enum class BandKind {
    Title,   // once, at the start
    Header,  // at the top of every page
    Detail,  // once per row of the report's detail pipeline
    Summary, // once, after the last detail row
};

struct ReportBand {
    BandKind kind = BandKind::Title;
    double height = 0;      // design height; grows with growing elements
    bool visible = true;
    QList<ReportElement> elements;

    ReportBand &add(const ReportElement &e) { elements.append(e); return *this; }
};

enum class OutputDevice { Printer, Screen, Pdf };

struct ReportTemplate {
    QString name;                 // "pprCupom"
    QSizeF pageSize{210, 297};    // mm; height <= 0: continuous paper, one page as tall as the content
    double marginTop = 0, marginBottom = 0, marginLeft = 0, marginRight = 0;
    QString detailPipeline;       // the pipeline whose rows repeat the Detail band
    OutputDevice device = OutputDevice::Printer;
    QString printerName;          // empty or "Default": the system's default printer
    QList<ReportBand> bands;      // printed in list order (Header on every page)

    double printableWidth() const { return pageSize.width() - marginLeft - marginRight; }
    ReportBand &addBand(BandKind kind, double height);
    // The elements named `name` in every band (for before-print callbacks).
    QList<ReportElement *> elementsNamed(const QString &name);
};

} // namespace tkavlo::reports
