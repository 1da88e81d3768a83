/*
 * Turns a template and its data into pages of draw operations in millimetres. layout walks the
 * bands, place arranges the elements of one band, and placeElement builds the operation for one
 * element, taking its words from elementText. Positions are relative to the band until append
 * shifts them by the left margin and the running y. page_ is shared state: startPage sets it and
 * elementText reads it for page numbers.
 */
#include "ReportLayout.h"

#include "DisplayFormat.h"

#include <QMetaType>

#include <algorithm>

namespace tkavlo::reports {
namespace {

// Numbers held as strings are not matched, so displayText prints them as they are, without the
// display format.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QRectF fitInside(const QSizeF &natural, const QRectF &box, bool center)
{
    // An empty size would divide by zero below.
    if (natural.isEmpty())
        return box;
    // The smaller ratio keeps the whole picture inside: 200 by 100 in a 50 by 50 box scales by
    // 0.25 to 50 by 25, and centring puts it 12.5 down.
    const double scale = std::min(box.width() / natural.width(), box.height() / natural.height());
    const QSizeF s = natural * scale;
    if (!center)
        return QRectF(box.topLeft(), s);
    return QRectF(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                  s.width(), s.height());
}

} // namespace

QString ReportLayout::displayText(const QVariant &value, const QString &format)
{
    // A null column prints as blank rather than as 0, so this test must precede the numeric
    // conversion.
    if (!value.isValid() || value.isNull())
        return QString();
    if (isNumber(value))
        return formatNumber(value.toDouble(), format);
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy hh:mm:ss") : format);
    return value.toString();
}

QString ReportLayout::elementText(const ReportTemplate &tpl, const ReportElement &e, const ReportData &data,
                                  const DataRow *detailRow) const
{
    switch (e.kind) {
    case ElementKind::DataField: {
        // Only fields of the detail pipeline follow the repeating row; a field of another pipeline
        // inside a detail band keeps showing that pipeline's first row. A column missing from the
        // row yields an invalid value, hence blank text.
        const DataRow row = (detailRow && e.pipeline == tpl.detailPipeline) ? *detailRow : data.current(e.pipeline);
        return displayText(row.value(e.field), e.displayFormat);
    }
    case ElementKind::SystemVariable:
        return data.printedAt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case ElementKind::PageNumber:
        return e.text + QString::number(page_);
    default:
        return e.text;
    }
}

void ReportLayout::placeElement(const ReportTemplate &tpl, const ReportElement &e, const ReportData &data,
                                const DataRow *detailRow, PlacedBand &out)
{
    // A width of zero means up to the right edge of the printable area.
    const double width = e.width > 0 ? e.width : tpl.printableWidth() - e.left;
    DrawOp op;
    switch (e.kind) {
    case ElementKind::Line:
        op.kind = DrawOp::Kind::Line;
        op.rect = QRectF(e.left, e.top, width, 0);
        op.lineWidth = e.lineWidth;
        out.height = std::max(out.height, e.top);
        break;
    case ElementKind::Image: {
        // Without a picture neither an operation nor any height is produced.
        if (e.image.isNull())
            return;
        op.kind = DrawOp::Kind::Image;
        const QRectF box(e.left, e.top, width, e.height);
        if (e.stretch && !e.keepAspect)
            op.rect = box;
        else if (e.stretch)
            op.rect = fitInside(e.image.size(), box, e.center);
        else {
            // Natural size at 96 pixels per inch, shrunk when it does not fit.
            const QSizeF natural(e.image.width() * 25.4 / 96.0, e.image.height() * 25.4 / 96.0);
            // A picture of 192 by 96 pixels measures 50.8 by 25.4 mm; a 40 by 40 box is too narrow
            // for it, so fitInside brings it down to 40 by 20.
            op.rect = (natural.width() <= box.width() && natural.height() <= box.height())
                          ? QRectF(e.center ? box.center().x() - natural.width() / 2 : box.left(),
                                   e.center ? box.center().y() - natural.height() / 2 : box.top(),
                                   natural.width(), natural.height())
                          : fitInside(natural, box, e.center);
        }
        op.image = e.image;
        // The whole box counts towards the band, even when the picture fills less of it.
        out.height = std::max(out.height, e.top + e.height);
        break;
    }
    case ElementKind::Squares:
        op.kind = DrawOp::Kind::Squares;
        op.rect = QRectF(e.left, e.top, width, e.height);
        for (const QRectF &sq : e.squares)
            op.squares.append(sq.translated(e.left, e.top));
        op.fill = e.fill;
        out.height = std::max(out.height, e.top + e.height);
        break;
    default: {
        const QString text = elementText(tpl, e, data, detailRow);
        op.kind = DrawOp::Kind::Text;
        op.font = e.font;
        op.align = e.align;
        op.lineHeight = metrics_.lineHeight(e.font);
        // Text that does not wrap still breaks at its own newlines.
        op.lines = (e.wordWrap || e.kind == ElementKind::Memo) ? metrics_.wrap(e.font, text, width)
                                                                : text.split(u'\n');
        const double textHeight = op.lines.size() * op.lineHeight;
        // Three lines of 4 mm in an element 5 mm high take 12 mm if it grows and 5 mm if not; with
        // no height given, the text decides.
        const double height = e.grows ? std::max(e.height, textHeight) : (e.height > 0 ? e.height : textHeight);
        op.rect = QRectF(e.left, e.top, width, height);
        out.height = std::max(out.height, e.top + height);
        // The height is already recorded, so an empty text draws nothing but keeps its room.
        if (text.isEmpty())
            return;
        break;
    }
    }
    out.ops.append(op);
}

ReportLayout::PlacedBand ReportLayout::place(const ReportTemplate &tpl, const ReportBand &band,
                                             const ReportData &data, const DataRow *detailRow)
{
    // Elements are placed top to bottom; an element that starts below a growing element
    // moves down by as much as that element grew, so wrapped text never overlaps.
    QList<const ReportElement *> order;
    for (const ReportElement &e : band.elements)
        if (e.visible)
            order.append(&e);
    // Growths are looked up only among elements already placed, so the order must be by top. The
    // stable sort keeps the template's order for equal tops, and with it which one paints over the
    // other.
    std::stable_sort(order.begin(), order.end(),
                     [](const ReportElement *a, const ReportElement *b) { return a->top < b->top; });
    struct Growth { double designBottom, grownBy; };
    QList<Growth> growths;
    PlacedBand placed;
    double bandGrowth = 0;
    for (const ReportElement *e : order) {
        double shift = 0;
        // The largest growth applies, not the sum, because grownBy already contains the element's
        // own shift. If the first element grows by 8 and the next, moved by 8, grows by 4, it
        // records 12 and whatever lies below both moves 12. The 0.05 mm tolerance lets an element
        // that touches the bottom edge count as below it.
        for (const Growth &g : growths)
            if (e->top >= g.designBottom - 0.05)
                shift = std::max(shift, g.grownBy);
        ReportElement moved = *e;
        moved.top += shift;
        const qsizetype before = placed.ops.size();
        PlacedBand one;
        placeElement(tpl, moved, data, detailRow, one);
        placed.ops.append(one.ops);
        placed.height = std::max(placed.height, one.height);
        // An element that produced no operation has no rectangle to measure, and last() would
        // belong to another element.
        if (e->grows && placed.ops.size() > before) {
            const DrawOp &op = placed.ops.last();
            // With no design height, one line is taken as the design, so only further lines push
            // the elements below.
            const double design = e->height > 0 ? e->height : op.lineHeight;
            const double grownBy = shift + std::max(0.0, op.rect.height() - design);
            growths.append({e->top + design, grownBy});
            bandGrowth = std::max(bandGrowth, grownBy);
        }
    }
    // The band keeps its designed blank space below grown text: 10 mm with 8 mm of growth is at
    // least 18. An element reaching beyond that extends it further.
    placed.height = std::max(band.height + bandGrowth, placed.height);
    return placed;
}

RenderedReport ReportLayout::layout(const ReportTemplate &tpl, const ReportData &data)
{
    RenderedReport report;
    report.title = tpl.name;
    // A page height of zero or less means a continuous roll: it has no page breaks, and the height
    // is set at the end.
    const bool continuous = tpl.pageSize.height() <= 0;
    const double bottomLimit = tpl.pageSize.height() - tpl.marginBottom;
    double y = 0;
    double pageStartY = 0;  // y after the page's header bands

    auto append = [&](const PlacedBand &placed) {
        RenderedPage &page = report.pages.last();
        for (DrawOp op : placed.ops) {
            op.rect.translate(tpl.marginLeft, y);
            // The squares carry their own coordinates, so moving rect alone would leave them
            // behind.
            for (QRectF &sq : op.squares)
                sq.translate(tpl.marginLeft, y);
            page.ops.append(op);
        }
        y += placed.height;
    };
    auto startPage = [&]() {
        report.pages.append(RenderedPage{QSizeF(tpl.pageSize.width(), tpl.pageSize.height()), {}});
        // Set before the header bands are placed, so that a page number in a header is that of the
        // new page.
        page_ = report.pages.size();
        y = tpl.marginTop;
        for (const ReportBand &band : tpl.bands)
            if (band.kind == BandKind::Header && band.visible)
                append(place(tpl, band, data, nullptr));
        pageStartY = y;
    };
    auto emitBand = [&](const ReportBand &band, const DataRow *row) {
        const PlacedBand placed = place(tpl, band, data, row);
        // The height is known only after placing, hence the test here. Requiring y beyond the
        // headers keeps a band taller than the page from leaving a page with nothing but headers;
        // it is placed anyway and runs past the limit.
        if (!continuous && y + placed.height > bottomLimit && y > pageStartY)
            startPage();
        append(placed);
    };

    startPage();
    for (const ReportBand &band : tpl.bands) {
        if (!band.visible || band.kind == BandKind::Header)
            continue;
        if (band.kind == BandKind::Detail) {
            // Detail bands repeat at their position among the other bands, and with no rows they
            // take no space.
            const QList<DataRow> rows = data.rows(tpl.detailPipeline);
            for (const DataRow &row : rows)
                emitBand(band, &row);
        } else {
            emitBand(band, nullptr);
        }
    }
    // The roll ends where the content does, plus the bottom margin.
    if (continuous)
        report.pages.last().size.setHeight(y + tpl.marginBottom);
    return report;
}

} // namespace tkavlo::reports
