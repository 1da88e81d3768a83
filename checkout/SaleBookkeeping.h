#pragma once
// What a finalised sale changes besides its documents: the products' stock and the cash flow.
#include "data/Sql.h"

#include <QDateTime>
#include <QSqlDatabase>

namespace tkavlo::checkout {

class SaleBookkeeping {
public:
    explicit SaleBookkeeping(QSqlDatabase db) : m_db(db) {}

    // ESTOQUE -= the quantity sold of each product (same COD_PRODUTO and COD_GERENCIADOR)
    // among the stored items of a sale (CUPOM_ITENS) or of an NFC-e (NFCE_PRODUTOS).
    // One statement for the whole sale; a product that no longer exists is skipped;
    // stock may go negative.
    void baixarEstoqueDoCupom(int codGerenciador, int codCupom);
    void baixarEstoqueDaNfce(int codGerenciador, int codNfce);
    // One FLUXO_DE_CAIXA row: CREDITO = amount, COMPLEMENTO "Venda Cupom Nº:" + sale number.
    void lancarFluxoDeCaixa(int codGerenciador, double valor, int codCupom);

    // The units of work that close a sale, all or nothing:
    // a sale without NFC-e: stock from its items and the cash-flow entry;
    void concluirCupom(int codGerenciador, int codCupom, double valor);
    // an authorised NFC-e (an NFCE row as stored): the row marked authorised (STATUS 1,
    // CSTAT 100 or 150, key, protocol, the procNFe when given), and stock from its items and
    // the cash-flow entry as the company's layout says (lancamentos). False, with nothing
    // booked, when the row was not changed (NfceRecords::marcarAutorizada).
    bool registrarAutorizacao(const sql::Row &nfce, const QString &chave, const QString &protocolo, int cStat,
                              const sql::Row &gerenciador = {}, const QString &procNfe = {});

    // What an authorised NFC-e books besides its row. The first layout always books stock and
    // cash flow under the sale's number (COD_CUPOM). The second layout (TIPO_CUPOM 3) books them
    // only with FINALIZA_ESTOQUE 2 or 3, under the NFC-e's number: its sale screen shows
    // COD_NFCE as the sale's number and keeps COD_CUPOM at 1.
    struct Lancamentos {
        bool estoqueECaixa = true;
        int numeroDaVenda = 0;
    };
    static Lancamentos lancamentos(const sql::Row &nfce, const sql::Row &gerenciador);

    // an NFC-e issued offline: the row marked as contingency (STATUS 1, CONTINGENCIA 1, new key,
    // moment of issue, signed document), stock and cash flow as for an authorised one. False,
    // with nothing booked, when the row was not changed.
    bool registrarContingencia(const sql::Row &nfce, const QString &chave, const QDateTime &emitidaEmUtc,
                               const sql::Row &gerenciador, const QString &xmlAssinado);
    // A cancelled NFC-e (an NFCE row at STATUS 1): the row marked cancelled (see
    // NfceRecords::marcarCancelada), its items back in stock and a cash-flow debit of its
    // total when the authorisation booked them (lancamentos), in one unit of work; nothing when
    // the row was no longer authorised. True when this call recorded the cancellation.
    bool registrarCancelamento(const sql::Row &nfce, const QString &protocolo, const QString &dataHora,
                               const QString &justificativa, const QString &arquivoEvento,
                               const sql::Row &gerenciador = {});

    // ESTOQUE -= the quantities of one document's item rows (`tabelaItens`, numbered by
    // `campoDocumento`), each product once; a product that no longer exists is skipped.
    void baixarEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador, int numero);
    // ESTOQUE += those quantities (the document was undone).
    void reporEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador, int numero);

private:
    // One FLUXO_DE_CAIXA row with `valor` in `coluna` (CREDITO or DEBITO).
    void lancarNoFluxo(int codGerenciador, const QString &coluna, double valor, const QString &complemento);
    // ESTOQUE += sinal * the quantities of one document's item rows.
    void movimentarEstoque(const QString &tabelaItens, const QString &campoDocumento, int codGerenciador, int numero,
                           int sinal);

    QSqlDatabase m_db;
};

} // namespace tkavlo::checkout
