/*
 * Registers a factory for each look-up window and offers the functions that open one for a caller.
 * Each factory also stores the new window in its global QPointer, which turns null by itself once
 * the window is destroyed. The opening functions run a command of the main window, look the window
 * up by name and give it the request, so registerLookupForms has to run before them.
 */
#include "RegisterLookups.h"
#include "ConsultaDePrecos.h"
#include "PesquisaEmpresas.h"
#include "PesquisaFormasDePagamento.h"
#include "PesquisaProdutos.h"

#include "ui/AberturaPesquisas.h"
#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"

namespace tkavlo {

void registerLookupForms()
{
    FormRegistry::add(QStringLiteral("frmPesquisaProdutos"), [](WindowSession &p) -> QWidget * {
        return frmPesquisaProdutos = new TfrmPesquisaProdutos(p);
    });
    FormRegistry::add(QStringLiteral("frmConsultaDePrecos"), [](WindowSession &p) -> QWidget * {
        return frmConsultaDePrecos = new TfrmConsultaDePrecos(p);
    });
    FormRegistry::add(QStringLiteral("frmPesquisaEmpresas"), [](WindowSession &p) -> QWidget * {
        return frmPesquisaEmpresas = new TfrmPesquisaEmpresas(p);
    });
    FormRegistry::add(QStringLiteral("frmPesquisaFormasDePagamento"), [](WindowSession &p) -> QWidget * {
        return frmPesquisaFormasDePagamento = new TfrmPesquisaFormasDePagamento(p);
    });
    // These three entries drop the returned pointer, so a caller coming this way does not learn
    // whether the window opened.
    AberturaPesquisas::registra({
        [](WindowSession &p, LookupRequest request) { pesquisaProdutos(p, std::move(request)); },
        [](WindowSession &p, int tipoEmpresa, LookupRequest request) {
            pesquisaEmpresas(p, tipoEmpresa, std::move(request));
        },
        [](WindowSession &p) { consultaDePrecos(p); },
    });
}

TfrmPesquisaProdutos *pesquisaProdutos(WindowSession &principal, LookupRequest request)
{
    principal.runCommand(QStringLiteral("actProdutoSemCodigo"));
    auto *w = qobject_cast<TfrmPesquisaProdutos *>(principal.findForm(QStringLiteral("frmPesquisaProdutos")));
    // If the window is not there, the request is discarded and its follow-up is not run from here;
    // the null return is the only sign.
    if (w)
        w->setRequest(std::move(request));
    return w;
}

TfrmPesquisaEmpresas *pesquisaEmpresas(WindowSession &principal, int tipoEmpresa, LookupRequest request)
{
    principal.runCommand(QStringLiteral("actPesquisaEmpresas"));
    auto *w = qobject_cast<TfrmPesquisaEmpresas *>(principal.findForm(QStringLiteral("frmPesquisaEmpresas")));
    if (w) {
        // Set on every call, because the window may still be open with the type an earlier caller
        // asked for.
        w->setTipoEmpresa(tipoEmpresa);
        w->setRequest(std::move(request));
    }
    return w;
}

TfrmPesquisaFormasDePagamento *pesquisaFormasDePagamento(WindowSession &principal, LookupRequest request)
{
    principal.runCommand(QStringLiteral("actPesquisaFormasDePagamento"));
    auto *w = qobject_cast<TfrmPesquisaFormasDePagamento *>(
        principal.findForm(QStringLiteral("frmPesquisaFormasDePagamento")));
    if (w)
        w->setRequest(std::move(request));
    return w;
}

TfrmConsultaDePrecos *consultaDePrecos(WindowSession &principal)
{
    // Mind the names: actPesquisaProdutos goes with the price look-up, while the product search
    // above runs actProdutoSemCodigo.
    principal.runCommand(QStringLiteral("actPesquisaProdutos"));
    return qobject_cast<TfrmConsultaDePrecos *>(principal.findForm(QStringLiteral("frmConsultaDePrecos")));
}

} // namespace tkavlo
