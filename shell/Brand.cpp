/*
 * Supplies the product's texts and draws its icon and login picture with QPainter, so no image
 * files are needed. The icon's measures are fractions of its side, while the panel's slip has a
 * fixed pixel size.
 */
#include "Brand.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tkavlo {

QString linhaContato()
{
    return QStringLiteral("TRAVEK Sistemas  •  suporte@travek.com.br");
}

QString contatoSuporte()
{
    return QStringLiteral("suporte@travek.com.br");
}

QString versaoPrograma()
{
    // TKAVLO_VERSION must expand to a string literal, since QStringLiteral builds its data at
    // compile time.
    return QStringLiteral("Versão %1").arg(QStringLiteral(TKAVLO_VERSION));
}

QIcon iconePrograma()
{
    QIcon icone;
    // Each size is drawn separately, which keeps the lines sharper than scaling one picture.
    for (int lado : {16, 32, 64}) {
        QPixmap pm(lado, lado);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1f, 0x4e, 0x79));
        p.drawRoundedRect(QRectF(0, 0, lado, lado), lado / 6.0, lado / 6.0);
        const QRectF slip(lado * 0.28, lado * 0.16, lado * 0.44, lado * 0.68);
        p.setBrush(Qt::white);
        p.drawRect(slip);
        // The pen is 1, 2 and 4 pixels wide for sides of 16, 32 and 64.
        p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), qMax(1.0, lado / 16.0)));
        for (int i = 0; i < 3; ++i) {
            const qreal y = slip.top() + slip.height() * (0.25 + i * 0.25);
            p.drawLine(QPointF(slip.left() + lado * 0.06, y), QPointF(slip.right() - lado * 0.06, y));
        }
        // Painting must end before the pixmap is handed to the icon.
        p.end();
        icone.addPixmap(pm);
    }
    return icone;
}

BrandPanel::BrandPanel(QWidget *parent) : QWidget(parent)
{
    // Qt skips erasing the background, so paintEvent must cover the whole widget; its gradient
    // fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x2e, 0x86, 0xab));
    p.fillRect(rect(), g);

    // A receipt slip, slightly tilted.
    p.save();
    // The origin moves to the slip's centre so that the rotation turns it about its middle.
    // restore() later undoes both for the upright texts.
    p.translate(width() / 2.0, height() * 0.60);
    p.rotate(-6);
    const QRectF slip(-34, -42, 68, 84);
    QPainterPath path;
    path.moveTo(slip.topLeft());
    path.lineTo(slip.topRight());
    path.lineTo(slip.right(), slip.bottom());
    // Cuts the torn lower edge from right to left: six notches, each about 11.3 pixels wide and 6
    // high. The last point is the lower left corner, and closeSubpath adds the left side.
    for (int i = 0; i < 6; ++i) {
        const qreal x = slip.right() - (i + 0.5) * slip.width() / 6;
        path.lineTo(x, slip.bottom() - 6);
        path.lineTo(slip.right() - (i + 1) * slip.width() / 6, slip.bottom());
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(path);
    p.setPen(QPen(QColor(0x1f, 0x4e, 0x79), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) {
        const qreal y = slip.top() + 14 + i * 11;
        // Odd rows stop 22 pixels from the edge instead of 10, giving uneven lines like printed
        // text.
        p.drawLine(QPointF(slip.left() + 10, y), QPointF(slip.right() - (i % 2 ? 22 : 10), y));
    }
    p.restore();

    p.setPen(Qt::white);
    QFont f = font();
    f.setPointSize(20);
    f.setBold(true);
    f.setLetterSpacing(QFont::PercentageSpacing, 108);
    p.setFont(f);
    p.drawText(QRect(0, 22, width(), 34), Qt::AlignHCenter, QStringLiteral("TRAVEK"));
    f.setPointSize(10);
    f.setBold(false);
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    p.setFont(f);
    p.setPen(QColor(0xd6, 0xea, 0xf8));
    p.drawText(QRect(0, 58, width(), 20), Qt::AlignHCenter, QStringLiteral("Módulo NFC-e"));
}

} // namespace tkavlo
