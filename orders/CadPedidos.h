#pragma once
#include "orders/TelaPedido.h"

namespace tkavlo {

// "TRAVEK - Pedidos": orders at the counter (PEDIDOS / PEDIDOS_PRODUTOS); a stored quotation
// can be imported into a new order by its number.
class TfrmCadPedidos : public TelaPedido {
    Q_OBJECT
public:
    explicit TfrmCadPedidos(WindowSession &principal);
    void actImportarOrcamento();  // "&Importar"

    QLineEdit *edtOrcamento;
    QPushButton *btnImportar;
};

extern QPointer<TfrmCadPedidos> frmCadPedidos;

} // namespace tkavlo
