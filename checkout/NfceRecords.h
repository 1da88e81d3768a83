#pragma once
// actCriarNFCE and the later writes to the NFCE row: the fiscal records of one sale.
#include "data/Sql.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>

namespace tkavlo::checkout {

class NfceRecords {
public:
    explicit NfceRecords(QSqlDatabase db) : m_db(db) {}

    // actCriarNFCE: copies the CUPOM row of (company, sale) into a new NFCE row with the next
    // NFC-e number of the company and the sale's identity (CUPOM.ID_VENDA), and each CUPOM_ITENS row
    // into an NFCE_PRODUTOS row, in one unit of work.
    // Returns the NFCE row as stored. Throws DbError, or a runtime_error when the sale is missing.
    sql::Row criarNfce(int codGerenciador, int codCupom);
    // The same from the CUPOM row as the closed sale carries it (with its ID_VENDA): the row is
    // not read again.
    sql::Row criarNfce(const sql::Row &cupom);
    // The CUPOM row of (company, sale); a runtime_error when the sale is missing.
    sql::Row cupom(int codGerenciador, int codCupom) const;

    // NFCE_PRODUTOS rows of one NFC-e, in item order.
    QList<sql::Row> itens(int codGerenciador, int codNfce) const;
    // Rows of a company whose outcome is unknown (key stored, STATUS 0, no CSTAT), oldest first.
    QList<sql::Row> indefinidas(int codGerenciador) const;
    // Companies that have such rows.
    QList<int> empresasComIndefinidas() const;
    // Authorised rows (not offline ones still to be authorised) whose stored document lacks
    // the authority's protocol: not done until every till can reach their procNFe.
    QList<sql::Row> semXmlAutorizado(int codGerenciador) const;
    QList<int> empresasSemXmlAutorizado() const;

    // Offline-contingency rows of a company still to be authorised (CONTINGENCIA 1), oldest first.
    QList<sql::Row> contingenciasPendentes(int codGerenciador) const;
    // Offline-contingency rows of a company the authority refused (CONTINGENCIA 3), oldest first.
    QList<sql::Row> contingenciasRecusadas(int codGerenciador) const;
    // Companies that have pending or refused offline-contingency rows.
    QList<int> empresasComContingencias() const;

    // The writes that record what became of a row change it only while this process holds
    // its claim (ReservaNfce) and it is in the state they expect; each returns whether it
    // changed the row, and a caller that gets false re-reads the row before deciding anything.

    // The key and the signed document (XML_NFCE), stored once the document is on disk and
    // before it is sent (an earlier rejection of the number is cleared with them).
    bool gravarChave(int sequencial, const QString &chave, const QString &xmlAssinado);
    // The key and the signed document taken back when the document was never sent (a local
    // failure before the send): the row is again one whose number was never issued.
    bool esquecerChave(int sequencial, const QString &chave);
    // STATUS 1 with CSTAT (100 or 150), protocol and the authorised procNFe, for the row at
    // STATUS 0 with that key.
    bool marcarAutorizada(int sequencial, const QString &chave, const QString &protocolo, int cStat,
                          const QString &procNfe);
    // STATUS 3 with CSTAT and protocol: the number is spent and never issued again.
    bool marcarDenegada(int sequencial, const QString &protocolo, int cStat);
    // A definite rejection: CSTAT recorded, STATUS stays 0; the next attempt takes a new number.
    bool marcarRejeitada(int sequencial, int cStat);
    // The authorised procNFe of an authorised row that lacked it.
    bool gravarXmlAutorizado(int sequencial, const QString &procNfe);
    // STATUS 2 with CSTAT 101, the cancellation's protocol, time, justification (the column
    // keeps 250 characters; the event file has it whole) and event file. False when the row was
    // not authorised (already cancelled): the caller then books nothing.
    bool marcarCancelada(int sequencial, const QString &protocolo, const QString &dataHora, const QString &justificativa,
                         const QString &arquivoEvento);

    // A row issued offline: STATUS 1 (the sale is concluded), CONTINGENCIA 1, the new key, its
    // signed document and the moment of issue (UTC), for the row at STATUS 0.
    bool marcarContingencia(int sequencial, const QString &chave, const QDateTime &emitidaEmUtc,
                            const QString &xmlAssinado);
    // The authority's verdict on a transmitted contingency row (CONTINGENCIA 1 or 3).
    bool marcarContingenciaAutorizada(int sequencial, const QString &protocolo, int cStat, const QString &procNfe);
    bool marcarContingenciaRejeitada(int sequencial, int cStat, const QString &mensagem);

    // One NFCE_INUTILIZACOES row: numbers `de` to `ate` of a company's series and year voided
    // at the authority (protocol, time and file empty when the authority only reported them).
    void registrarInutilizacao(int codGerenciador, int serie, int ano, int de, int ate, const QString &justificativa,
                               const QString &protocolo = {}, const QString &dhRecebimento = {},
                               const QString &arquivo = {});
    // The authority holds the row's number as voided (206): the row is recorded as rejected
    // with that code and its number as voided, together, so that no sale uses it again. A
    // checked write like those above: false (and nothing written) when the row was not changed.
    bool marcarNumeroInutilizado(const sql::Row &nfce, int cStat);

private:
    // Rows authorised without the authorised procNFe stored (parameters: STATUS, CONTINGENCIA).
    static QString condicaoSemXml();
    // Companies with NFCE rows matching a fixed condition of this class (never built from input).
    QList<int> empresasOnde(const QString &condicao, const QVariantList &parametros) const;
    // The sale's CUPOM_ITENS rows into NFCE_PRODUTOS rows of that NFC-e.
    void copiarItens(int codNfce, int codGerenciador, int codCupom);

    QSqlDatabase m_db;
};

} // namespace tkavlo::checkout
