/*
 * Hooks the history windows into the form registry as factories keyed by form name and shows the
 * reminder about gaps in the numbering. Registering builds no window: a form is created, and its
 * global pointer set, only when its lambda runs.
 */
#include "history/RegisterHistory.h"

#include "history/ConsultaNFCe.h"
#include "history/HistoricoVendas.h"
#include "history/Relatorio.h"

#include "checkout/NfceInutilizacao.h"
#include "ui/Dialogs.h"
#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"

#include <QDate>

namespace tkavlo {

void lembraLacunas(WindowSession &principal, const QDate &hoje)
{
    // No date test here: hoje is passed on, and the lookup decides which gaps are due.
    const QString texto = checkout::NfceInutilizacao::lembrete(checkout::NfceInutilizacao::lacunasParaLembrar(
        principal.qryTemp(), principal.campoGerenciador(QStringLiteral("COD_GERENCIADOR")).toInt(), hoje));
    // An empty text means nothing to report, so no dialog opens.
    if (!texto.isEmpty())
        dialogs().warning(texto, QStringLiteral("TRAVEK - Inutilização de Numeração"));
}

void registerHistoryForms()
{
    FormRegistry::add(QStringLiteral("frmHistoricoVendas"), [](WindowSession &p) -> QWidget * {
        return frmHistoricoVendas = new TfrmHistoricoVendas(p);
    });
    FormRegistry::add(QStringLiteral("frmConsultaNFCe"), [](WindowSession &p) -> QWidget * {
        return frmConsultaNFCe = new TfrmConsultaNFCe(p);
    });
    FormRegistry::add(QStringLiteral("frmRelatorio"), [](WindowSession &p) -> QWidget * {
        return frmRelatorio = new TfrmRelatorio(p);
    });
}

} // namespace tkavlo
