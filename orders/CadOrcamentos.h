#pragma once
#include "orders/TelaPedido.h"

namespace tkavlo {

// "TRAVEK - Orçamentos": price quotations (ORCAMENTOS / ORCAMENTOS_PRODUTOS), entered as
// orders are; an order can later import one.
class TfrmCadOrcamentos : public TelaPedido {
    Q_OBJECT
public:
    explicit TfrmCadOrcamentos(WindowSession &principal);
};

extern QPointer<TfrmCadOrcamentos> frmCadOrcamentos;

} // namespace tkavlo
