#pragma once
// A report laid out into pages: what to draw where, in millimetres from the page's
// top-left corner. Painting it needs no data and no template any more, so the same pages
// go to the preview, the printer and the PDF writer.
#include "ReportTemplate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

namespace tkavlo::reports {

struct DrawOp {
    enum class Kind { Text, Line, Image, Squares };
    Kind kind = Kind::Text;
    QRectF rect;              // mm; Line: y is the line's centre, width its length
    FontStyle font;            // Text
    HAlign align = HAlign::Left;
    QStringList lines;        // Text: one entry per printed line
    double lineHeight = 0;    // Text: mm between baselines
    double lineWidth = 0;     // Line: points
    QImage image;             // Image: drawn into rect
    QList<QRectF> squares;    // Squares: page mm
    QColor fill;              // Squares
};

struct RenderedPage {
    QSizeF size;              // mm
    QList<DrawOp> ops;
};

struct RenderedReport {
    QString title;            // print-job title
    QList<RenderedPage> pages;

    // Every text of every page, lines joined by '\n' (handy for checks and searching).
    QString plainText() const;
};

} // namespace tkavlo::reports
