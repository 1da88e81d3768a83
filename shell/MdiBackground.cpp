/*
 * Paints a gradient and two watermark texts whose sizes follow the width of the area.
 */
#include "MdiBackground.h"

#include <QLinearGradient>
#include <QPainter>

namespace tkavlo {

void MdiBackground::paintEvent(QPaintEvent *)
{
    // A scroll area shows its content on the viewport, so the painter must open on that and not on
    // this widget.
    QPainter p(viewport());
    const QRect r = viewport()->rect();
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(0xe8, 0xf0, 0xf6));
    g.setColorAt(1, QColor(0xc9, 0xdb, 0xe8));
    p.fillRect(r, g);

    p.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    // A width of 900 gives 50 points; narrow areas stop at 24 and wide ones at 64.
    f.setPointSize(qBound(24, r.width() / 18, 64));
    f.setBold(true);
    f.setLetterSpacing(QFont::PercentageSpacing, 112);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x4e, 0x79, 38));
    const QRect upper(r.left(), r.center().y() - f.pointSize() * 2, r.width(), f.pointSize() * 2);
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("TRAVEK"));
    // A third of the title's size, but at least 12: 50 gives 16.
    f.setPointSize(qMax(12, f.pointSize() / 3));
    f.setBold(false);
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    p.setFont(f);
    p.setPen(QColor(0x1f, 0x4e, 0x79, 70));
    p.drawText(QRect(r.left(), upper.bottom() + 8, r.width(), f.pointSize() * 2), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("Módulo NFC-e"));
}

} // namespace tkavlo
