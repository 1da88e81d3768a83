/*
 * Builds and runs the selects behind the sales history. A search fills a Condicoes, whose
 * condition texts and parameters grow side by side, and passes both to sql::select; when a typed
 * code cannot match, it returns an empty list without asking the database. Orders and quotations
 * share one period search, and the detail tables share one small helper. The payments of an NFC-e
 * have a second source, the stored XML, used when the payment table has no rows. Nothing is kept
 * between calls: the connection and the company code come from the caller.
 */
#include "history/HistoricoConsultas.h"

#include "checkout/SaleNfceState.h"
#include "receipt/DanfeFormatos.h"
#include "receipt/DocumentoDanfe.h"
#include "sale/PagamentosDaNfce.h"

namespace tkavlo::history {

namespace {

// A code box's text as a whole number, or nothing (the filter then matches no row).
std::optional<int> inteiro(const QString &texto)
{
    // " 12 " gives 12; "12a", an empty text and a number beyond the int range give nothing.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Conditions joined with AND, each with its parameters in order.
class Condicoes {
public:
    // The condition must hold as many question marks as params has values. Binding goes by
    // position, so both lists have to grow in the same call.
    void add(const QString &condicao, const QVariantList &params = {})
    {
        m_partes << condicao;
        m_params << params;
    }
    // An optional code filter: nothing when the box is empty; a text that is no whole number
    // makes the search empty.
    void codigo(const QString &coluna, const QString &texto)
    {
        if (texto.trimmed().isEmpty())
            return;
        const std::optional<int> n = inteiro(texto);
        if (!n) {
            // Only a flag is raised; where() knows nothing of it. The caller must test vazia()
            // before running the statement, or the bad filter would be silently left out and too
            // many rows returned.
            m_vazia = true;
            return;
        }
        add(coluna + QStringLiteral(" = ?"), {*n});
    }
    bool vazia() const { return m_vazia; }
    // Needs at least one condition, otherwise a bare "where" remains. Both searches add the period
    // first, so two filters give " where DATA_EMISSAO between ? and ? and COD_GERENCIADOR = ?".
    QString where() const { return QStringLiteral(" where ") + m_partes.join(QStringLiteral(" and ")); }
    const QVariantList &params() const { return m_params; }

private:
    QStringList m_partes;
    QVariantList m_params;
    bool m_vazia = false;
};

// The statement must name the document's code first and the company second: the values are bound
// in that order, the reverse of this function's own arguments.
QList<sql::Row> detalhe(QSqlDatabase db, const QString &statement, int codGerenciador, int codigo)
{
    return sql::select(db, statement, {codigo, codGerenciador});
}

} // namespace

QList<sql::Row> pesquisaNfce(QSqlDatabase db, const FiltroNfce &f)
{
    Condicoes c;
    // Both dates are included. With the initial date after the final one, no row matches.
    c.add(QStringLiteral("N.DATA_LANCAMENTO between ? and ?"), {f.inicio, f.fim});
    c.add(QStringLiteral("N.COD_GERENCIADOR = ?"), {f.codGerenciador});
    if (f.somenteTransmitidos)
        c.add(QStringLiteral("N.NOTA_FISCAL_CHAVE is not null"));
    c.codigo(QStringLiteral("N.CAIXA"), f.caixa);
    c.codigo(QStringLiteral("N.COD_CLIENTE"), f.cliente);
    // Uses the same trimmed test as codigo(), so the condition on P and the join that brings P in
    // appear together or not at all. One without the other would give an invalid statement or
    // repeated rows.
    const bool porForma = !f.formaPagamento.trimmed().isEmpty();
    c.codigo(QStringLiteral("P.FORMA_PAGAMENTO"), f.formaPagamento);
    const QString cpf = f.cpf.trimmed();
    if (cpf.size() > 14)  // longer than the column: nothing can match
        return {};
    // The text is compared as typed, only trimmed: punctuation is not removed. The length check
    // above keeps the cast from receiving more than 14 characters.
    if (!cpf.isEmpty())
        c.add(QStringLiteral("N.CPF = cast(? as varchar(14))"), {cpf});
    c.codigo(QStringLiteral("N.COD_REPRESENTANTE"), f.representante);
    if (c.vazia())
        return {};

    QString statement = QStringLiteral(
        "select N.SEQUENCIAL, N.COD_GERENCIADOR, N.COD_NFCE, N.DATA_LANCAMENTO, N.COD_CLIENTE, N.COD_REPRESENTANTE, "
        "N.VALOR_TOTAL_NFCE, N.NOTA_FISCAL_CHAVE, N.CAIXA, N.STATUS, N.CSTAT, N.CONTINGENCIA from NFCE N");
    // One row per payment row of the chosen form: a document paid twice with it is listed twice.
    if (porForma)
        statement += QStringLiteral(" join NFCE_PAGAMENTOS P on P.COD_GERENCIADOR = N.COD_GERENCIADOR "
                                    "and P.COD_NFCE = N.COD_NFCE");
    // Ascending order matters to the screen, which makes the last row current and takes it for the
    // highest number.
    statement += c.where() + QStringLiteral(" order by N.COD_NFCE");
    return sql::select(db, statement, c.params());
}

namespace {

// The company's rows of `tabela` issued in the period, filtered by till and representative.
QList<sql::Row> pesquisaDoPeriodo(QSqlDatabase db, const FiltroPeriodo &f, const QString &colunas, const QString &tabela,
                                  const QString &ordem)
{
    Condicoes c;
    c.add(QStringLiteral("DATA_EMISSAO between ? and ?"), {f.inicio, f.fim});
    // Only the current company's documents, as for NFC-e.
    c.add(QStringLiteral("COD_GERENCIADOR = ?"), {f.codGerenciador});
    c.codigo(QStringLiteral("CAIXA"), f.caixa);
    c.codigo(QStringLiteral("COD_REPRESENTANTE"), f.representante);
    if (c.vazia())
        return {};
    // Columns, table and order are pasted into the statement, so they must stay constants of the
    // code. Typed values go through the parameters.
    return sql::select(db,
                       QStringLiteral("select %1 from %2").arg(colunas, tabela) + c.where()
                           + QStringLiteral(" order by ") + ordem,
                       c.params());
}

} // namespace

// COD_GERENCIADOR and COD_PEDIDO are needed to load the items later, even where the grid does not
// show them.
QList<sql::Row> pesquisaPedidos(QSqlDatabase db, const FiltroPeriodo &f)
{
    return pesquisaDoPeriodo(db, f,
                             QStringLiteral("COD_PEDIDO, COD_GERENCIADOR, OBSERVACAO_NOME, OBSERVACOES, DATA_EMISSAO, "
                                            "TOTAL_PEDIDO, CAIXA, STATUS"),
                             QStringLiteral("PEDIDOS"), QStringLiteral("COD_PEDIDO"));
}

// The screen hands a found row to the reprint as it is, so a column removed here is missing there
// as well.
QList<sql::Row> pesquisaOrcamentos(QSqlDatabase db, const FiltroPeriodo &f)
{
    return pesquisaDoPeriodo(db, f,
                             QStringLiteral("SEQUENCIAL, COD_ORCAMENTO, COD_GERENCIADOR, COD_CLIENTE, OBSERVACAO_NOME, "
                                            "OBSERVACOES, DATA_EMISSAO, COD_REPRESENTANTE, TOTAL_ORCAMENTO, CAIXA"),
                             QStringLiteral("ORCAMENTOS"), QStringLiteral("COD_ORCAMENTO"));
}

QList<sql::Row> produtosNfce(QSqlDatabase db, int codGerenciador, int codNfce)
{
    return detalhe(db,
                   QStringLiteral("select * from NFCE_PRODUTOS where COD_NFCE = ? and COD_GERENCIADOR = ? "
                                  "order by COD_ITEM"),
                   codGerenciador, codNfce);
}

// Reads the payment table first and the document's XML only when that gives no rows; the two
// sources are never mixed in one result.
QList<sql::Row> pagamentosNfce(QSqlDatabase db, int codGerenciador, int codNfce)
{
    // The rows keep the NF-e payment code (what the selection and the card console record),
    // not the shop's own form number: each is named by that code and its card brand.
    QList<sql::Row> rows = detalhe(db,
                                   QStringLiteral("select SEQUENCIAL, COD_GERENCIADOR, COD_NFCE, FORMA_PAGAMENTO, BANDEIRA, "
                                                  "VALOR from NFCE_PAGAMENTOS where COD_NFCE = ? and COD_GERENCIADOR = ? "
                                                  "order by ITEM"),
                                   codGerenciador, codNfce);
    // DESCRICAO is not a column of the select: it is composed here as "form - brand", or the form
    // alone when the brand's text is empty.
    for (sql::Row &r : rows) {
        const QString bandeira = textoBandeira(r.value(QStringLiteral("BANDEIRA")));
        r[QStringLiteral("DESCRICAO")] = textoFormaPagamento(r.value(QStringLiteral("FORMA_PAGAMENTO")))
                                         + (bandeira.isEmpty() ? QString() : QStringLiteral(" - ") + bandeira);
    }
    if (!rows.isEmpty())
        return rows;
    // The first layout keeps no payment rows: the payments are those its document declares.
    const QByteArray xml = sql::scalar(db, QStringLiteral("select XML_NFCE from NFCE where COD_NFCE = ? and COD_GERENCIADOR = ?"),
                                       {codNfce, codGerenciador})
                               .toByteArray();
    // No stored XML either: the empty list is returned and the grid shows no payments.
    if (xml.trimmed().isEmpty())
        return rows;
    try {
        // The view does not own its bytes; xml has to stay alive and unchanged while the document
        // is parsed.
        const fiscal::NFe nfe = receipt::documentoDoXml(std::string_view(xml.constData(), size_t(xml.size())));
        // These rows carry only the company, the document, the description and the value. Code
        // that needs SEQUENCIAL or FORMA_PAGAMENTO will not find them here.
        for (const fiscal::DetPag &p : nfe.pag.detPag) {
            const QString bandeira = receipt::textoBandeira(QString::fromStdString(p.tBand));
            rows.append({{QStringLiteral("COD_GERENCIADOR"), codGerenciador},
                         {QStringLiteral("COD_NFCE"), codNfce},
                         {QStringLiteral("DESCRICAO"),
                          receipt::textoFormaPagamento(QString::fromStdString(p.tPag), QString::fromStdString(p.xPag))
                              + (bandeira.isEmpty() ? QString() : QStringLiteral(" - ") + bandeira)},
                         {QStringLiteral("VALOR"), p.vPag.ComoDouble()}});
        }
    } catch (const std::exception &) {
        // A document that cannot be read shows no payments; its reprint says why.
    }
    return rows;
}

QList<sql::Row> produtosPedido(QSqlDatabase db, int codGerenciador, int codPedido)
{
    return detalhe(db,
                   QStringLiteral("select * from PEDIDOS_PRODUTOS where COD_PEDIDO = ? and COD_GERENCIADOR = ? "
                                  "order by NRO_ITEM"),
                   codGerenciador, codPedido);
}

QList<sql::Row> produtosOrcamento(QSqlDatabase db, int codGerenciador, int codOrcamento)
{
    return detalhe(db,
                   QStringLiteral("select * from ORCAMENTOS_PRODUTOS where COD_ORCAMENTO = ? and COD_GERENCIADOR = ? "
                                  "order by NRO_ITEM"),
                   codGerenciador, codOrcamento);
}

// The search covers EMPRESAS by code alone, with no company condition, unlike the payment forms
// below. A blank name counts as unknown; otherwise the name comes back untrimmed.
std::optional<QString> nomeEmpresa(QSqlDatabase db, const QString &codigo)
{
    const std::optional<int> n = inteiro(codigo);
    if (!n)
        return std::nullopt;
    const QString nome =
        sql::scalar(db, QStringLiteral("select RAZAO_SOCIAL from EMPRESAS where COD_EMPRESA = ?"), {*n}).toString();
    return nome.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(nome);
}

// The company is part of the condition, so the same code can stand for different forms in
// different companies.
std::optional<QString> nomeFormaPagamento(QSqlDatabase db, int codGerenciador, const QString &codigo)
{
    const std::optional<int> n = inteiro(codigo);
    if (!n)
        return std::nullopt;
    const QString nome = sql::scalar(db,
                                     QStringLiteral("select DESCRICAO from FORMAS_PAGAMENTO "
                                                    "where COD_FORMA_PAGAMENTO = ? and COD_GERENCIADOR = ?"),
                                     {*n, codGerenciador})
                             .toString();
    return nome.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(nome);
}

QString textoSituacao(checkout::SituacaoNfce s)
{
    using SituacaoNfce = checkout::SituacaoNfce;
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // at a newly added situation. A value outside the list gives an empty label.
    switch (s) {
    case SituacaoNfce::Autorizada: return QStringLiteral("Autorizada");
    case SituacaoNfce::Indefinida: return QStringLiteral("Pendente");
    case SituacaoNfce::Denegada: return QStringLiteral("Denegada");
    case SituacaoNfce::Rejeitada: return QStringLiteral("Rejeitada");
    case SituacaoNfce::NaoEnviada: return QStringLiteral("Não transmitida");
    case SituacaoNfce::Cancelada: return QStringLiteral("Cancelada");
    case SituacaoNfce::Contingencia: return QStringLiteral("Contingência");
    case SituacaoNfce::ContingenciaRejeitada: return QStringLiteral("Contingência rejeitada");
    }
    return {};
}

} // namespace tkavlo::history
