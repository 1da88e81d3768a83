/*
 * Draws laid-out pages by running through their drawing operations in list order, so later ones
 * cover earlier ones. Positions arrive in millimetres and are multiplied by k, the device dots per
 * millimetre, which lets the same page go to any device. pageImage() prepares a bitmap whose
 * resolution matches that factor and hands it to paintPage().
 */
#include "ReportPainter.h"

#include "TextMetrics.h"

#include <QFontMetricsF>

namespace tkavlo::reports {
namespace {

// Draws lines that were already broken by the layout. Each one is aligned on its own by its
// measured width, and a line wider than the box is neither wrapped nor clipped here.
void paintText(QPainter &painter, const DrawOp &op, double k)
{
    const QFont font = makeFont(op.font);
    painter.setFont(font);
    painter.setPen(op.font.color);
    // Measured against the painter's own device, so that widths and ascent come out in the same
    // dots as the scaled positions.
    const QFontMetricsF fm(font, painter.device());
    // drawText() takes the baseline, not the top of the text, hence the ascent added to the box's
    // top.
    double baseline = op.rect.top() * k + fm.ascent();
    for (const QString &line : op.lines) {
        const double w = fm.horizontalAdvance(line);
        double x = op.rect.left() * k;
        if (op.align == HAlign::Right)
            x = op.rect.right() * k - w;
        else if (op.align == HAlign::Center)
            x = op.rect.center().x() * k - w / 2;
        painter.drawText(QPointF(x, baseline), line);
        baseline += op.lineHeight * k;
    }
}

} // namespace

void paintPage(QPainter &painter, const RenderedPage &page, double k)
{
    painter.save();
    for (const DrawOp &op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            paintText(painter, op, k);
            break;
        case DrawOp::Kind::Line: {
            QPen pen(Qt::black);
            // Points to millimetres to dots: 0.75 pt is about 0.26 mm, which gives 1 dot at 96 dpi
            // and 6.25 at 600. The minimum of one dot keeps thin lines visible at low zoom.
            pen.setWidthF(std::max(op.lineWidth * 25.4 / 72.0 * k, 1.0));
            painter.setPen(pen);
            const double y = op.rect.top() * k;
            painter.drawLine(QPointF(op.rect.left() * k, y), QPointF(op.rect.right() * k, y));
            break;
        }
        case DrawOp::Kind::Image: {
            const QRectF target(op.rect.left() * k, op.rect.top() * k, op.rect.width() * k, op.rect.height() * k);
            painter.drawImage(target, op.image);
            break;
        }
        case DrawOp::Kind::Squares:
            // Without a pen the squares keep their exact size; an outline would widen them into
            // their neighbours.
            painter.setPen(Qt::NoPen);
            painter.setBrush(op.fill);
            for (const QRectF &sq : op.squares)
                painter.drawRect(QRectF(sq.left() * k, sq.top() * k, sq.width() * k, sq.height() * k));
            painter.setBrush(Qt::NoBrush);
            break;
        }
    }
    painter.restore();
}

QImage pageImage(const RenderedPage &page, double dpi)
{
    const double k = dpi / 25.4;
    // An 80 mm wide page at 96 dpi becomes 302 pixels. At least one pixel each way is kept, since
    // a QImage with an empty side is null and cannot be painted on.
    QImage image(qMax(1, qRound(page.size.width() * k)), qMax(1, qRound(page.size.height() * k)),
                 QImage::Format_RGB32);
    // Dots per metre, 3780 for 96 dpi. Set before the painter starts, because Qt sizes point-based
    // fonts by the device's resolution.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    paintPage(painter, page, k);
    return image;
}

} // namespace tkavlo::reports
