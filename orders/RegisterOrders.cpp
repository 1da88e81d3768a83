#include "orders/RegisterOrders.h"
#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/FinalizaPedido.h"

#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"

namespace tkavlo {

void registerOrderForms()
{
    FormRegistry::add(QStringLiteral("frmCadPedidos"), [](WindowSession &p) -> QWidget * {
        return frmCadPedidos = new TfrmCadPedidos(p);
    });
    FormRegistry::add(QStringLiteral("frmCadOrcamentos"), [](WindowSession &p) -> QWidget * {
        return frmCadOrcamentos = new TfrmCadOrcamentos(p);
    });
    FormRegistry::add(QStringLiteral("frmCadNfeFinalizaPedido"),
                      [](WindowSession &p) -> QWidget * { return new TfrmCadNfeFinalizaPedido(p); });
    FormRegistry::add(QStringLiteral("frmCadFinalizaOrcamento"),
                      [](WindowSession &p) -> QWidget * { return new TfrmCadFinalizaOrcamento(p); });
}

} // namespace tkavlo
