#include "RegisterCheckout.h"
#include "CadNfeFinaliza.h"
#include "CadNfeFinaliza2.h"
#include "NfceSelecionaPagamento.h"

#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"

namespace tkavlo {

void registerCheckoutForms()
{
    FormRegistry::add(QStringLiteral("frmCadNfeFinaliza"), [](WindowSession &p) -> QWidget * {
        return frmCadNfeFinaliza = new TfrmCadNfeFinaliza(p);
    });
    FormRegistry::add(QStringLiteral("frmCadNfeFinaliza2"), [](WindowSession &p) -> QWidget * {
        return frmCadNfeFinaliza2 = new TfrmCadNfeFinaliza2(p, telaVendaNfce(p));
    });
    FormRegistry::add(QStringLiteral("frmNfceSelecionaPagamento"), [](WindowSession &p) -> QWidget * {
        return frmNfceSelecionaPagamento = new TfrmNfceSelecionaPagamento(p);
    });
}

} // namespace tkavlo
