/*
 * Centres janela by its current size, so it must be sized beforehand.
 */
#include "shell/Centraliza.h"

#include <QWidget>

namespace tkavlo {

void centraSobre(QWidget *janela, const QWidget *referencia)
{
    const QRect area = referencia->frameGeometry();
    janela->move(area.center() - QPoint(janela->width() / 2, janela->height() / 2));
}

} // namespace tkavlo
