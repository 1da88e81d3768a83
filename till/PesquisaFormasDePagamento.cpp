/*
 * Finds the current company's payment forms by the start of their description and returns the
 * confirmed one to the caller. There is a single criterion, so rotulo and consulta ignore the
 * index they receive. consulta adds the company to the text, and the static busca runs the query
 * for whatever company it is given.
 */
#include "PesquisaFormasDePagamento.h"

#include "ui/ProcessValues.h"

#include <QLabel>

namespace tkavlo {

QPointer<TfrmPesquisaFormasDePagamento> frmPesquisaFormasDePagamento;

TfrmPesquisaFormasDePagamento::TfrmPesquisaFormasDePagamento(WindowSession &principal)
    : TfrmPesquisaBase(principal, QStringLiteral("frmPesquisaFormasDePagamento"),
                       QStringLiteral("TRAVEK - Pesquisa Formas de Pagamento"), {QStringLiteral("Nome")}, 0,
                       {{QStringLiteral("COD_FORMA_PAGAMENTO"), QStringLiteral("Código")},
                        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), false, true},
                        {QStringLiteral("FORMA_PAGAMENTO"), QStringLiteral("Forma")}})
{
    lblPesquisa->setText(rotulo(0));
}

QString TfrmPesquisaFormasDePagamento::rotulo(int) const { return QStringLiteral("Pesquisar por Nome"); }

// A company code that is not a number becomes 0 through toInt, and the query then looks for
// company 0 instead of failing.
QList<sql::Row> TfrmPesquisaFormasDePagamento::busca(QSqlDatabase db, const QString &codGerenciador,
                                                     const QString &texto)
{
    if (!pesquisa::cabe(texto))
        return {};
    // Payment-form codes are numbered per company: only the chosen company's forms
    // are offered, so a code handed over means the same form to the caller.
    return sql::select(db,
                       QStringLiteral("select * from FORMAS_PAGAMENTO where COD_GERENCIADOR = ? and DESCRICAO "
                                      "starting with cast(? as varchar(200)) order by DESCRICAO"),
                       {codGerenciador.toInt(), texto});
}

QList<sql::Row> TfrmPesquisaFormasDePagamento::consulta(int, const QString &texto) const
{
    // codigo_gerenciador is read at each search, so a window left open follows a change of
    // company.
    return busca(db(), codigo_gerenciador, texto);
}

void TfrmPesquisaFormasDePagamento::entrega(const sql::Row &linha, const LookupRequest &request)
{
    if (!linha.isEmpty() && request.isRaised())
        request.followUp(linha);
}

} // namespace tkavlo
