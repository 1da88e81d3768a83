/*
 * Builds the elements and bands that describe a report. The factories start from label(), which
 * sets position, width and text, then change the kind and add what that kind needs; everything
 * else keeps the struct's defaults. They return by value, so fluent adjustments can be chained on
 * the result before a band copies it.
 */
#include "ReportTemplate.h"

namespace tkavlo::reports {

ReportElement ReportElement::label(double top, double left, double width, const QString &text)
{
    ReportElement e;
    e.kind = ElementKind::Label;
    e.top = top;
    e.left = left;
    e.width = width;
    e.text = text;
    return e;
}

ReportElement ReportElement::memo(double top, double left, double width, const QString &text)
{
    // Both flags are set along with the kind, so the box follows its wrapped text from the start.
    ReportElement e = label(top, left, width, text);
    e.kind = ElementKind::Memo;
    e.grows = true;
    e.wordWrap = true;
    return e;
}

ReportElement ReportElement::dataField(double top, double left, double width, const QString &pipeline,
                                       const QString &field, const QString &format)
{
    // The text stays empty; pipeline and column name say where the value is to come from.
    ReportElement e = label(top, left, width);
    e.kind = ElementKind::DataField;
    e.pipeline = pipeline;
    e.field = field;
    e.displayFormat = format;
    return e;
}

ReportElement ReportElement::systemDateTime(double top, double left, double width)
{
    ReportElement e = label(top, left, width);
    e.kind = ElementKind::SystemVariable;
    return e;
}

ReportElement ReportElement::pageNumber(double top, double left, double width, const QString &prefix)
{
    // The prefix travels in the text field: "Pág. " on page 2 is meant to read "Pág. 2".
    ReportElement e = label(top, left, width, prefix);
    e.kind = ElementKind::PageNumber;
    return e;
}

ReportElement ReportElement::picture(double top, double left, double width, double height)
{
    ReportElement e = label(top, left, width);
    e.kind = ElementKind::Image;
    e.height = height;
    return e;
}

ReportElement ReportElement::line(double top, double left, double width, double points)
{
    ReportElement e = label(top, left, width);
    e.kind = ElementKind::Line;
    // Thickness is in points, unlike the position and width in millimetres: 0.75 is about 0.26 mm.
    e.lineWidth = points;
    return e;
}

ReportElement ReportElement::squaresBox(double top, double left, double width, double height, QList<QRectF> squares)
{
    // Starts from picture() because squares, too, need a box with an explicit height.
    ReportElement e = picture(top, left, width, height);
    e.kind = ElementKind::Squares;
    e.squares = std::move(squares);
    return e;
}

// The returned reference points into the band list and may dangle once another band is added, so
// fill a band before adding the next.
ReportBand &ReportTemplate::addBand(BandKind kind, double height)
{
    ReportBand band;
    band.kind = kind;
    band.height = height;
    bands.append(band);
    return bands.last();
}

// Names need not be unique: matches come back in band order, then element order, and the list is
// empty when there are none. The pointers lead into the template itself, so changes through them
// alter it, and they hold only while its bands and elements are not added to or removed.
QList<ReportElement *> ReportTemplate::elementsNamed(const QString &name)
{
    QList<ReportElement *> found;
    for (ReportBand &band : bands)
        for (ReportElement &e : band.elements)
            if (e.name == name)
                found.append(&e);
    return found;
}

} // namespace tkavlo::reports
