/*
 * Sets up the quotation window: TelaPedido supplies the behaviour, and the constructor fixes the
 * document type, names and spacing.
 */
#include "orders/CadOrcamentos.h"

#include <QVBoxLayout>

namespace tkavlo {

QPointer<TfrmCadOrcamentos> frmCadOrcamentos;

TfrmCadOrcamentos::TfrmCadOrcamentos(WindowSession &principal)
    : TelaPedido(principal, TipoDocumento::Orcamento, QStringLiteral("frmCadFinalizaOrcamento"))
{
    setObjectName(QStringLiteral("frmCadOrcamentos"));
    lateral()->addStretch();
}

} // namespace tkavlo
