#include "history/RegisterHistory.h"

#include "history/ConsultaNFCe.h"
#include "history/HistoricoVendas.h"
#include "history/Relatorio.h"

#include "shell/FormRegistry.h"
#include "shell/Principal.h"

namespace tkavlo {

void registerHistoryForms()
{
    FormRegistry::add(QStringLiteral("frmHistoricoVendas"), [](TfrmPrincipal &p) -> QWidget * {
        return frmHistoricoVendas = new TfrmHistoricoVendas(p);
    });
    FormRegistry::add(QStringLiteral("frmConsultaNFCe"), [](TfrmPrincipal &p) -> QWidget * {
        return frmConsultaNFCe = new TfrmConsultaNFCe(p);
    });
    FormRegistry::add(QStringLiteral("frmRelatorio"), [](TfrmPrincipal &p) -> QWidget * {
        return frmRelatorio = new TfrmRelatorio(p);
    });
}

} // namespace tkavlo
