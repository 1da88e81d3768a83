#include "history/RegisterHistory.h"

#include "history/ConsultaNFCe.h"
#include "history/HistoricoVendas.h"
#include "history/Relatorio.h"

#include "checkout/NfceInutilizacao.h"
#include "ui/Dialogs.h"
#include "ui/FormRegistry.h"
#include "shell/Principal.h"
#include "shell/StartUp.h"

#include <QDate>

namespace tkavlo {

void lembraLacunas(TfrmPrincipal &principal, const QDate &hoje)
{
    const QString texto = checkout::NfceInutilizacao::lembrete(checkout::NfceInutilizacao::lacunasParaLembrar(
        principal.qryTemp(), principal.campoGerenciador(QStringLiteral("COD_GERENCIADOR")).toInt(), hoje));
    if (!texto.isEmpty())
        dialogs().warning(texto, QStringLiteral("TRAVEK - Inutilização de Numeração"));
}

void registerHistoryForms()
{
    addAfterLogin([](TfrmPrincipal &principal) { lembraLacunas(principal, QDate::currentDate()); });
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
