#pragma once
#include "sale/Sessao.h"
#include "sale/TipoDocumento.h"

#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>

namespace tkavlo {

// The answer to an action that needs an open document when none is.
inline const QString kNaoInicializada = QStringLiteral("Venda não inicializada!");

// A discount as typed: an amount, or a percentage ("%10").
struct Desconto {
    double valor = 0;
    bool percentual = false;
};

// A text the entry window shows: an error box or a plain message.
struct Aviso {
    bool erro = false;
    QString texto;
    bool operator==(const Aviso &o) const { return erro == o.erro && texto == o.texto; }
};

// What was read to find a product: a barcode, or a product code from the search.
struct ChaveProduto {
    QString codigoDeBarras;
    QString codProduto;
};

// The answer of the product check: the product, and the texts that refuse it (none: it may be added).
struct VerificacaoProduto {
    sql::Row produto;
    QList<Aviso> avisos;
    bool naoCadastrado = false;
    bool aceito() const { return avisos.isEmpty(); }
};

// The document's sums, each item value cast to NUMERIC(12,2) before summing.
struct TotaisDocumento {
    double quantidade = 0;
    double produtos = 0;  // gross amount of the items (the sale of the first screen: net, as stored)
    double desconto = 0;
    double despesas = 0;
    double impostos = 0;
    double total = 0;     // the amount due, by the kind's formula
};

// The customer typed on a document: its name (null when no company has that code) and, in an
// NFC-e, the buyer it makes: the customer's CPF, or none ("Sem Identificação").
struct ClienteDocumento {
    QString nome;
    bool comprador = false;  // the buyer changed to `cpf`
    QString cpf;
};

// The sale-entry rules shared by the sale screens, orders and quotations, without widgets:
// the open document is a header row kept in memory ("in edit mode") until a finalisation
// posts it; its items are written the moment they are rung up, changed or cancelled.
class SaleEntry {
public:
    SaleEntry(const Sessao &sessao, TipoDocumento tipo);

    const RegrasDocumento &regras() const { return m_regras; }
    const Sessao &sessao() const { return m_sessao; }
    bool aberta() const { return !m_cabecalho.isEmpty(); }
    int numero() const { return m_cabecalho.value(m_regras.numero).toInt(); }
    int codGerenciador() const { return m_sessao.codGerenciador(); }
    sql::Row &cabecalho() { return m_cabecalho; }
    const sql::Row &cabecalho() const { return m_cabecalho; }
    // The names of the first sale screen.
    sql::Row &cupom() { return m_cabecalho; }
    const sql::Row &cupom() const { return m_cabecalho; }
    int codCupom() const { return numero(); }
    // Whether the document ends as an NFC-e (and so holds at most 990 items).
    bool viraNfce() const;

    // Inserts the header with the company's next document number and keeps it open.
    void inicia(const QString &cpf);
    // Forgets the open document (nothing is written).
    void fecha() { m_cabecalho.clear(); }
    // Takes a stored header of this kind (a sale left open, say) as the open document, with the
    // items it has stored; nothing is written.
    void retoma(const sql::Row &cabecalho);
    // Deletes the open document's items and header together and forgets it, so a later
    // document given the same number starts empty.
    void cancela();
    // Writes the open header as it is in memory.
    void grava();

    // Finds the product and applies the refusals (unknown product, no unit or NCM, an NCM that
    // is not 8 characters long where the kind needs it, the NFC-e item limit).
    VerificacaoProduto verificaProduto(const ChaveProduto &chave) const;
    // The product's sale price rounded to the kind's places; empty when it has none.
    std::optional<double> precoDoProduto(const sql::Row &produto) const;
    // A quantity or price as typed (decimal comma); throws ErroConversao, also for a quantity
    // that is zero at the NFC-e's 4 decimal places.
    static double quantidadeDigitada(const QString &texto);
    static void garanteQuantidade(double quantidade);
    static double precoDigitado(const QString &texto);

    // Stores the product's item in one unit of work (one commit) and adds it to the running
    // totals; returns the item as stored.
    sql::Row adicionaItem(const sql::Row &produto, double quantidade, double valorUnitario);
    // A scan as one unit of work: the product found and checked, then, when it has a price,
    // its item stored with the quantity typed (one commit). A product without a price is
    // left for the caller to ask for one (adicionaItem); a refused one stores nothing.
    struct Registro {
        VerificacaoProduto verificacao;
        std::optional<sql::Row> item;  // empty: refused, or no price
    };
    Registro registra(const ChaveProduto &chave, const QString &quantidadeTexto);
    // A check run first inside the unit of work of every item stored by adicionaItem or
    // registra (a window refuses items for a sale that may no longer change): one transaction
    // per scan, not one for the check and one for the item. It refuses by throwing.
    void defineConferencia(std::function<void()> confere) { m_conferencia = std::move(confere); }
    // Runs `lancamentos` (calls of registra and adicionaItem) as one unit of work: all of its
    // items stored with one commit, or none. The running totals are kept in memory from the sums
    // read when the unit starts; if it fails they are read again when next needed.
    void lancaEmUmaUnidade(const std::function<void()> &lancamentos);
    // Stores one prepared item with the document's next item number; returns the row as stored.
    sql::Row insereItem(sql::Row item);
    // Stores several items, all or none.
    void insereItens(const QList<sql::Row> &itens);
    // The document's items in item-number order.
    QList<sql::Row> itens() const;
    // The open document's item count, kept in memory after it was first read.
    int quantidadeDeItens() const;
    // Sums on the server and sets the open header's total columns; the running totals kept
    // since the last sum are checked against them (the server's sums win).
    TotaisDocumento totais();
    // The sums as last computed (by totais() or kept by adicionaItem()).
    const TotaisDocumento &ultimosTotais() const { return m_totais; }
    // Deletes the item with that number; false when the document has no such item.
    bool cancelaItem(int numeroItem);
    // Applies the discount to one item (false when there is no such item), or to every item
    // when `numeroItem` is empty (all or none; only where the kind allows "@").
    bool aplicaDesconto(std::optional<int> numeroItem, const Desconto &desconto);
    // The item number typed for a discount: a number, or empty for "@" where the kind allows it.
    std::optional<int> itemDoDesconto(const QString &texto) const;

    // Replaces an item's description; false when the document has no such item.
    bool alteraDescricao(int numeroItem, const QString &descricao);
    // The freight of an order or quotation (part of its total).
    void defineFrete(double frete);

    // The company's quotation with that number (empty when there is none).
    sql::Row orcamento(int codOrcamento) const;
    // Copies the quotation's header fields and lines into the open order (lines all or none);
    // returns how many lines were copied.
    int importaOrcamento(const sql::Row &orcamento);

    // Whether the company has an order with that number.
    bool existePedido(int codPedido) const;
    // Copies the order's lines into the open sale of the first screen or NFC-e (all or none);
    // returns how many. An NFC-e takes the order's till, and its new items share the order's
    // freight as their other charges (rateio::rateiaFrete); the first screen declares no
    // freight, so an order with freight is refused there. The order is marked with the sale
    // (PEDIDOS.IMPORTADO, SEQUENCIAL_NOTA) and refused while that sale stands (not deleted,
    // its NFC-e not cancelled or denied). Its customer becomes the document's as when picked
    // (defineCliente); on the first screen a customer's valid CPF becomes the buyer's.
    // Refusals raise std::runtime_error with the cashier's message.
    int importaPedido(int codPedido);

    // RAZAO_SOCIAL of the company (EMPRESAS) with that code; null when there is none.
    QString nomeDaEmpresa(const QString &codigo) const;
    // The open document's customer by its code (empty: none). In an NFC-e a customer with a
    // valid CPF, or with no CPF/CNPJ, becomes the buyer (the header's CPF); a CNPJ leaves it.
    ClienteDocumento defineCliente(const QString &codigo);
    // The open document's representative by its code (empty: none), remembered for the next
    // document on this till even when unknown; returns its name (null when unknown).
    QString defineRepresentante(const QString &codigo);

private:
    // The product of an order line: the company's own, empty when no longer registered;
    // refuses another company's product.
    sql::Row produtoDoPedido(const QVariant &codProduto) const;
    int marcaDeImportacao() const;
    // Whether the sale the order was imported into still stands.
    bool vendaDoPedidoVale(const sql::Row &pedido) const;
    void clienteDoPedido(const sql::Row &pedido);
    void descontaItemCupom(const sql::Row &item, const Desconto &desconto);
    void descontaItem(const sql::Row &item, const Desconto &desconto);
    void garanteLimite(int novos) const;
    // The checks, rate and insert of one item, inside the caller's unit of work.
    sql::Row gravaItem(const sql::Row &produto, double quantidade, double valorUnitario);
    // Adds a stored item to the running totals (its unit committed), or reads them again
    // when the item joined an enclosing unit.
    void somaItem(const sql::Row &item, bool unidadePropria);
    // The open document's item count and sums (in cents, each item value rounded to cents),
    // kept since they were last read from the database for the document `sequencial`.
    struct Acumulado {
        QVariant sequencial;
        int itens = 0;
        int ultimoItem = 0; // the highest item number
        qint64 quantidade = 0, produtos = 0, desconto = 0, despesas = 0, impostos = 0, liquido = 0;
        bool operator==(const Acumulado &) const = default;
    };
    Acumulado somaNoBanco() const;
    const Acumulado &acumulado() const;
    void soma(const sql::Row &item);
    void aplicaTotais(const Acumulado &a);

    const Sessao &m_sessao;
    const RegrasDocumento &m_regras;
    sql::Row m_cabecalho;
    TotaisDocumento m_totais;
    mutable std::optional<Acumulado> m_acumulado;
    std::function<void()> m_conferencia;
    bool m_emLote = false; // inside lancaEmUmaUnidade: items are summed in memory
};

} // namespace tkavlo
