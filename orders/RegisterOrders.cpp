#include "orders/RegisterOrders.h"
#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/FinalizaPedido.h"

#include "ui/FormRegistry.h"
#include "shell/Principal.h"

namespace tkavlo {

void registerOrderForms()
{
    FormRegistry::add(QStringLiteral("frmCadPedidos"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadPedidos = new TfrmCadPedidos(p);
    });
    FormRegistry::add(QStringLiteral("frmCadOrcamentos"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadOrcamentos = new TfrmCadOrcamentos(p);
    });
    FormRegistry::add(QStringLiteral("frmCadNfeFinalizaPedido"),
                      [](TfrmPrincipal &p) -> QWidget * { return new TfrmCadNfeFinalizaPedido(p); });
    FormRegistry::add(QStringLiteral("frmCadFinalizaOrcamento"),
                      [](TfrmPrincipal &p) -> QWidget * { return new TfrmCadFinalizaOrcamento(p); });
}

} // namespace tkavlo
