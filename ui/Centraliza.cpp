/*
 * Centres a window by moving its top-left corner, either over another window or inside the MDI
 * area that holds it.
 */
#include "ui/Centraliza.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include <algorithm>

namespace tkavlo {

void centraSobre(QWidget *janela, const QWidget *referencia)
{
    const QRect area = referencia->frameGeometry();
    janela->move(area.center() - QPoint(janela->width() / 2, janela->height() / 2));
}

void centraNaArea(QWidget *conteudo)
{
    auto *quadro = qobject_cast<QMdiSubWindow *>(conteudo->parentWidget());
    if (!quadro || !quadro->mdiArea())
        return;
    quadro->adjustSize();
    const QSize area = quadro->mdiArea()->viewport()->size();
    // In an area 300 wide, a frame of 400 gives (300 - 400) / 2 = -50, raised to 0.
    quadro->move(std::max(0, (area.width() - quadro->width()) / 2), std::max(0, (area.height() - quadro->height()) / 2));
}

} // namespace tkavlo
