#include "RegisterLookups.h"
#include "ConsultaDePrecos.h"
#include "PesquisaEmpresas.h"
#include "PesquisaFormasDePagamento.h"
#include "PesquisaProdutos.h"

#include "ui/FormRegistry.h"
#include "shell/Principal.h"

namespace tkavlo {

void registerLookupForms()
{
    FormRegistry::add(QStringLiteral("frmPesquisaProdutos"), [](TfrmPrincipal &p) -> QWidget * {
        return frmPesquisaProdutos = new TfrmPesquisaProdutos(p);
    });
    FormRegistry::add(QStringLiteral("frmConsultaDePrecos"), [](TfrmPrincipal &p) -> QWidget * {
        return frmConsultaDePrecos = new TfrmConsultaDePrecos(p);
    });
    FormRegistry::add(QStringLiteral("frmPesquisaEmpresas"), [](TfrmPrincipal &p) -> QWidget * {
        return frmPesquisaEmpresas = new TfrmPesquisaEmpresas(p);
    });
    FormRegistry::add(QStringLiteral("frmPesquisaFormasDePagamento"), [](TfrmPrincipal &p) -> QWidget * {
        return frmPesquisaFormasDePagamento = new TfrmPesquisaFormasDePagamento(p);
    });
}

TfrmPesquisaProdutos *pesquisaProdutos(TfrmPrincipal &principal, LookupRequest request)
{
    principal.actProdutoSemCodigo->trigger();
    auto *w = qobject_cast<TfrmPesquisaProdutos *>(principal.findForm(QStringLiteral("frmPesquisaProdutos")));
    if (w)
        w->setRequest(std::move(request));
    return w;
}

TfrmPesquisaEmpresas *pesquisaEmpresas(TfrmPrincipal &principal, int tipoEmpresa, LookupRequest request)
{
    principal.actPesquisaEmpresas->trigger();
    auto *w = qobject_cast<TfrmPesquisaEmpresas *>(principal.findForm(QStringLiteral("frmPesquisaEmpresas")));
    if (w) {
        w->setTipoEmpresa(tipoEmpresa);
        w->setRequest(std::move(request));
    }
    return w;
}

TfrmPesquisaFormasDePagamento *pesquisaFormasDePagamento(TfrmPrincipal &principal, LookupRequest request)
{
    principal.actPesquisaFormasDePagamento->trigger();
    auto *w = qobject_cast<TfrmPesquisaFormasDePagamento *>(
        principal.findForm(QStringLiteral("frmPesquisaFormasDePagamento")));
    if (w)
        w->setRequest(std::move(request));
    return w;
}

TfrmConsultaDePrecos *consultaDePrecos(TfrmPrincipal &principal)
{
    principal.actPesquisaProdutos->trigger();
    return qobject_cast<TfrmConsultaDePrecos *>(principal.findForm(QStringLiteral("frmConsultaDePrecos")));
}

} // namespace tkavlo
