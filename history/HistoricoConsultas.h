#pragma once
// The searches of the sales history: NFC-e documents, orders and quotations of a period,
// their detail lines, and the code look-ups of the filter boxes. Typed text reaches the
// database only as bound parameters.
#include "checkout/SaleNfceState.h"
#include "data/Sql.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tkavlo::history {

// Filters of the NFC-e tab. Empty boxes filter nothing; a box whose text is not a whole
// number (CPF apart, compared as typed) matches no row.
struct FiltroNfce {
    QDate inicio, fim;
    int codGerenciador = 0;
    QString caixa;
    QString cpf;
    QString cliente;
    QString representante;
    QString formaPagamento;
    bool somenteTransmitidos = false;
};

// Filters of the orders and quotations tabs.
struct FiltroPeriodo {
    QDate inicio, fim;
    int codGerenciador = 0;
    QString caixa;
    QString representante;
};

// NFCE rows ordered by COD_NFCE (SEQUENCIAL, COD_GERENCIADOR, COD_NFCE, DATA_LANCAMENTO,
// COD_CLIENTE, COD_REPRESENTANTE, VALOR_TOTAL_NFCE, NOTA_FISCAL_CHAVE, CAIXA, STATUS, CSTAT).
// With a payment form, one row per matching payment row.
QList<sql::Row> pesquisaNfce(QSqlDatabase db, const FiltroNfce &f);
// PEDIDOS rows of the company ordered by COD_PEDIDO.
QList<sql::Row> pesquisaPedidos(QSqlDatabase db, const FiltroPeriodo &f);
// ORCAMENTOS rows of the company ordered by COD_ORCAMENTO.
QList<sql::Row> pesquisaOrcamentos(QSqlDatabase db, const FiltroPeriodo &f);

// Detail lines of one document of one company.
QList<sql::Row> produtosNfce(QSqlDatabase db, int codGerenciador, int codNfce);
// NFCE_PAGAMENTOS with the payment form's DESCRICAO (the document company's form).
QList<sql::Row> pagamentosNfce(QSqlDatabase db, int codGerenciador, int codNfce);
QList<sql::Row> produtosPedido(QSqlDatabase db, int codGerenciador, int codPedido);
QList<sql::Row> produtosOrcamento(QSqlDatabase db, int codGerenciador, int codOrcamento);

// Names for the filter boxes: EMPRESAS.RAZAO_SOCIAL by COD_EMPRESA, the company's
// FORMAS_PAGAMENTO.DESCRICAO by COD_FORMA_PAGAMENTO. Nothing when the code is not a whole
// number, unknown, or its name is empty.
std::optional<QString> nomeEmpresa(QSqlDatabase db, const QString &codigo);
std::optional<QString> nomeFormaPagamento(QSqlDatabase db, int codGerenciador, const QString &codigo);

// The history's label of an NFC-e row's situation (checkout::situacaoDaLinha): "Autorizada",
// "Pendente" (sent, outcome unknown), "Não transmitida"...
QString textoSituacao(checkout::SituacaoNfce s);
// Pending (sent, outcome unknown), denied, and offline documents refused at transmission need
// the operator's attention.
inline bool pedeAtencao(checkout::SituacaoNfce s)
{
    using S = checkout::SituacaoNfce;
    return s == S::Indefinida || s == S::Denegada || s == S::ContingenciaRejeitada;
}

} // namespace tkavlo::history
