/*
 * Fills the two registries that let windows be opened by name. The finalisation names must equal
 * those the entry windows pass to TelaPedido, which opens its finalisation by that string.
 */
#include "orders/RegisterOrders.h"
#include "orders/CadOrcamentos.h"
#include "orders/CadPedidos.h"
#include "orders/FinalizaPedido.h"

#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"
#include "ui/Finalizacoes.h"

namespace tkavlo {

void registerOrderForms()
{
    FormRegistry::add(QStringLiteral("frmCadPedidos"), [](WindowSession &p) -> QWidget * {
        // The global QPointer follows the newest window and turns null when that one is destroyed.
        return frmCadPedidos = new TfrmCadPedidos(p);
    });
    FormRegistry::add(QStringLiteral("frmCadOrcamentos"), [](WindowSession &p) -> QWidget * {
        return frmCadOrcamentos = new TfrmCadOrcamentos(p);
    });
    // Each entry window hands its own document to its finalisation.
    Finalizacoes::registra(QStringLiteral("frmCadNfeFinalizaPedido"), [](WindowSession &p, TelaEntradaVenda &tela) -> QWidget * {
        // A dynamic_cast to a reference throws std::bad_cast when the entry window is not a
        // TelaPedido.
        return new TfrmCadNfeFinalizaPedido(p, dynamic_cast<TelaPedido &>(tela));
    });
    Finalizacoes::registra(QStringLiteral("frmCadFinalizaOrcamento"), [](WindowSession &p, TelaEntradaVenda &tela) -> QWidget * {
        return new TfrmCadFinalizaOrcamento(p, dynamic_cast<TelaPedido &>(tela));
    });
}

} // namespace tkavlo
