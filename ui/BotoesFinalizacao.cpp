/*
 * Builds the two foot buttons and their row, and turns F8 and Esc into clicks, so keyboard and
 * mouse run the same slots.
 */
#include "ui/BotoesFinalizacao.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tkavlo {

// The buttons belong to `janela`, but the row has no parent until the window adds `linha` to its
// layout.
BotoesFinalizacao::BotoesFinalizacao(QWidget *janela)
    : voltar(new QPushButton(QStringLiteral("&Voltar (ESC)"), janela)),
      finalizar(new QPushButton(QStringLiteral("&Finalizar (F8)"), janela)),
      linha(new QHBoxLayout)
{
    voltar->setObjectName(QStringLiteral("btnVoltar"));
    finalizar->setObjectName(QStringLiteral("btnFinalizar"));
    QObject::connect(voltar, &QPushButton::clicked, janela, &QWidget::close);
    linha->addWidget(voltar);
    linha->addStretch();
    linha->addWidget(finalizar);
}

bool BotoesFinalizacao::tecla(int key, QPushButton *voltar, QPushButton *finalizar)
{
    if (key != Qt::Key_F8 && key != Qt::Key_Escape)
        return false;
    (key == Qt::Key_F8 ? finalizar : voltar)->click();
    return true;
}

} // namespace tkavlo
