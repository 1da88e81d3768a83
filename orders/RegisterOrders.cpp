#include "orders/RegisterOrders.h"
#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/FinalizaPedido.h"

#include "shell/FormRegistry.h"
#include "shell/Principal.h"
#include "till/Finalizacoes.h"

namespace tkavlo {

void registerOrderForms()
{
    FormRegistry::add(QStringLiteral("frmCadPedidos"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadPedidos = new TfrmCadPedidos(p);
    });
    FormRegistry::add(QStringLiteral("frmCadOrcamentos"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadOrcamentos = new TfrmCadOrcamentos(p);
    });
    // Each entry window hands its own document to its finalisation.
    Finalizacoes::registra(QStringLiteral("frmCadNfeFinalizaPedido"), [](TfrmPrincipal &p, TelaEntradaVenda &tela) -> QWidget * {
        return new TfrmCadNfeFinalizaPedido(p, dynamic_cast<TelaPedido &>(tela));
    });
    Finalizacoes::registra(QStringLiteral("frmCadFinalizaOrcamento"), [](TfrmPrincipal &p, TelaEntradaVenda &tela) -> QWidget * {
        return new TfrmCadFinalizaOrcamento(p, dynamic_cast<TelaPedido &>(tela));
    });
}

} // namespace tkavlo
