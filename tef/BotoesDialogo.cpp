/*
 * Builds a dialog's button row: the dialog is parent of the three buttons, while the row layout
 * has no parent until the dialog adds it to its own layout, and OK is left unconnected here.
 */
#include "BotoesDialogo.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace tkavlo::tef {

BotoesDialogo::BotoesDialogo(QDialog *dialogo)
    : ok(new QPushButton(QStringLiteral("&OK"), dialogo)),
      cancelar(new QPushButton(QStringLiteral("Cancelar"), dialogo)),
      voltar(new QPushButton(QStringLiteral("Voltar"), dialogo)), linha(new QHBoxLayout)
{
    ok->setDefault(true);
    linha->addStretch();
    linha->addWidget(ok);
    linha->addWidget(cancelar);
    linha->addWidget(voltar);
    QObject::connect(cancelar, &QPushButton::clicked, dialogo, &QDialog::reject);
    QObject::connect(voltar, &QPushButton::clicked, dialogo, [dialogo] { dialogo->done(kResultadoVoltar); });
}

} // namespace tkavlo::tef
