#include "RegisterCheckout.h"
#include "CadNfeFinaliza.h"
#include "CadNfeFinaliza2.h"
#include "NfceSelecionaPagamento.h"

#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"
#include "till/CadNFCe2.h"
#include "ui/Finalizacoes.h"
#include "checkout/Recibos.h"

#include <QApplication>

#include <stdexcept>

namespace tkavlo {

void registerCheckoutForms()
{
    // The finalisation's receipts go where their templates say: a printer or the preview.
    setSaidaPadraoRecibos([](const reports::Report &r) { r.print(QApplication::activeWindow()); });
    // Each sale screen hands its own sale to its finalisation.
    Finalizacoes::registra(QStringLiteral("frmCadNfeFinaliza"), [](WindowSession &p, TelaEntradaVenda &tela) -> QWidget * {
        auto *venda = qobject_cast<TfrmCadNFCe *>(&tela);
        if (!venda)
            throw std::logic_error("frmCadNfeFinaliza finalises the sale of frmCadNFCe");
        return frmCadNfeFinaliza = new TfrmCadNfeFinaliza(p, *venda);
    });
    Finalizacoes::registra(QStringLiteral("frmCadNfeFinaliza2"), [](WindowSession &p, TelaEntradaVenda &tela) -> QWidget * {
        auto *venda = qobject_cast<TfrmCadNFCe2 *>(&tela);
        if (!venda)
            throw std::logic_error("frmCadNfeFinaliza2 finalises the NFC-e of frmCadNFCe2");
        return frmCadNfeFinaliza2 = new TfrmCadNfeFinaliza2(p, telaVendaNfce(*venda));
    });
    // The frame's command "actFinalizaVenda" (second layout) finalises the NFC-e of the screen plugged in.
    FormRegistry::add(QStringLiteral("frmCadNfeFinaliza2"), [](WindowSession &p) -> QWidget * {
        return frmCadNfeFinaliza2 = new TfrmCadNfeFinaliza2(p, telaVendaNfce(p));
    });
    FormRegistry::add(QStringLiteral("frmNfceSelecionaPagamento"), [](WindowSession &p) -> QWidget * {
        return frmNfceSelecionaPagamento = new TfrmNfceSelecionaPagamento(p);
    });
}

} // namespace tkavlo
