#include "RegisterCheckout.h"
#include "CadNfeFinaliza.h"
#include "CadNfeFinaliza2.h"
#include "NfceSelecionaPagamento.h"

#include "ui/FormRegistry.h"
#include "shell/Principal.h"

namespace tkavlo {

void registerCheckoutForms()
{
    FormRegistry::add(QStringLiteral("frmCadNfeFinaliza"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadNfeFinaliza = new TfrmCadNfeFinaliza(p);
    });
    FormRegistry::add(QStringLiteral("frmCadNfeFinaliza2"), [](TfrmPrincipal &p) -> QWidget * {
        return frmCadNfeFinaliza2 = new TfrmCadNfeFinaliza2(p, telaVendaNfce(p));
    });
    FormRegistry::add(QStringLiteral("frmNfceSelecionaPagamento"), [](TfrmPrincipal &p) -> QWidget * {
        return frmNfceSelecionaPagamento = new TfrmNfceSelecionaPagamento(p);
    });
}

} // namespace tkavlo
