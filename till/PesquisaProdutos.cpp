/*
 * Searches the chosen company's products and passes the chosen code on in two ways: through global
 * strings and through the caller's request. Showing the window empties the four strings, so a code
 * from an earlier search is not taken for a new one. consulta gets its rows from busca; entrega
 * then fills the strings first and calls followUp last, so the caller's code already finds them
 * set.
 */
#include "PesquisaProdutos.h"

#include "ui/ProcessValues.h"

#include <QLabel>
#include <QShowEvent>

namespace tkavlo {

QPointer<TfrmPesquisaProdutos> frmPesquisaProdutos;

QString produtoSemCodigo;
QString produtoSemCodigo2;
QString produtoSemCodigoPe;
QString produtoSemCodigoOr;

TfrmPesquisaProdutos::TfrmPesquisaProdutos(WindowSession &principal)
    : TfrmPesquisaBase(principal, QStringLiteral("frmPesquisaProdutos"), QStringLiteral("TRAVEK - Pesquisa Produtos"),
                       {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Clas. Fiscal")},
                       Descricao,
                       {{QStringLiteral("COD_PRODUTO"), QStringLiteral("Código")},
                        {QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), false, true},
                        {QStringLiteral("VALOR_VENDA"), QStringLiteral("Valor"), true}})
{
    lblPesquisa->setText(rotulo(Descricao));
}

void TfrmPesquisaProdutos::showEvent(QShowEvent *event)
{
    TfrmPesquisaBase::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They do not begin a new search, so the codes are kept then.
    if (!event->spontaneous()) {
        produtoSemCodigo.clear();
        produtoSemCodigo2.clear();
        produtoSemCodigoPe.clear();
        produtoSemCodigoOr.clear();
    }
}

QString TfrmPesquisaProdutos::rotulo(int criterio) const
{
    switch (criterio) {
    case Codigo: return QStringLiteral("Pesquisar por Código");
    case ClasFiscal: return QStringLiteral("Pesquisar por NCM");
    default: return QStringLiteral("Pesquisar por Descrição");
    }
}

QList<sql::Row> TfrmPesquisaProdutos::busca(QSqlDatabase db, const QString &codGerenciador, int criterio,
                                             const QString &texto)
{
    // Matching is the database's own, case-sensitive: STARTING WITH for "starts
    // with", POSITION for "contains"; neither gives the text's "%" or "_" a meaning.
    QString where, order;
    int largura = pesquisa::kLarguraTexto;
    switch (criterio) {
    case Codigo:
        where = QStringLiteral("position(cast(? as varchar(200)) in cast(COD_PRODUTO as varchar(11))) > 0");
        order = QStringLiteral("COD_PRODUTO");
        // The code is compared as text of at most 11 characters, so longer input cannot match.
        // Typing 12 finds 12, 120 and 312 alike.
        largura = 11;
        break;
    case ClasFiscal:
        where = QStringLiteral("position(cast(? as varchar(200)) in NCM) > 0");
        order = QStringLiteral("NCM, COD_PRODUTO");
        largura = 10;
        break;
    default:
        where = QStringLiteral("DESCRICAO starting with cast(? as varchar(200))");
        order = QStringLiteral("DESCRICAO, COD_PRODUTO");
        break;
    }
    // Checked after the switch because the limit depends on the criterion: 12 characters are too
    // many for a code but fine for a description.
    if (!pesquisa::cabe(texto, largura))
        return {};
    // Only the chosen company's products: another company's stock is not this sale's.
    return sql::select(db,
                       QStringLiteral("select * from PRODUTOS where COD_GERENCIADOR = ? and TIPO_PRODUTO = 1 and STATUS = 0 "
                                      "and %1 order by %2")
                           .arg(where, order),
                       {codGerenciador.toInt(), texto});
}

QList<sql::Row> TfrmPesquisaProdutos::consulta(int criterio, const QString &texto) const
{
    return busca(db(), codigo_gerenciador, criterio, texto);
}

void TfrmPesquisaProdutos::entrega(const sql::Row &linha, const LookupRequest &request)
{
    const QString codigo = linha.value(QStringLiteral("COD_PRODUTO")).toString();
    // An empty row leaves these two strings as they are, while the order and quotation strings
    // below take the empty code too.
    if (!codigo.isEmpty()) {
        produtoSemCodigo = codigo;
        produtoSemCodigo2 = codigo;
    }
    // Without a raised request the first two strings are the whole hand-over.
    if (!request.isRaised())
        return;
    if (request.solicitante == Solicitante::ch_pedidos)
        produtoSemCodigoPe = codigo;
    else if (request.solicitante == Solicitante::ch_orcamentos)
        produtoSemCodigoOr = codigo;
    // An empty row tells the caller that nothing was chosen ("Produto Não Cadastrado!").
    request.followUp(linha);
}

} // namespace tkavlo
