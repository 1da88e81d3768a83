#pragma once
// actCriarNFCE and the later writes to the NFCE row: the fiscal records of one sale.
#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>

namespace tkavlo::checkout {

class NfceRecords {
public:
    explicit NfceRecords(QSqlDatabase db) : m_db(db) {}

    // actCriarNFCE: copies the CUPOM row of (company, sale) into a new NFCE row with the next
    // NFC-e number of the company, and each CUPOM_ITENS row into an NFCE_PRODUTOS row, in one
    // unit of work.
    // Returns the NFCE row as stored. Throws DbError, or a runtime_error when the sale is missing.
    sql::Row criarNfce(int codGerenciador, int codCupom);

    // NFCE_PRODUTOS rows of one NFC-e, in item order.
    QList<sql::Row> itens(int codGerenciador, int codNfce) const;
    // NFCE rows of a sale still at STATUS 0 that carry a key (an earlier send), newest first.
    QList<sql::Row> enviosAnteriores(int codGerenciador, int codCupom) const;

    // The key, stored before the send.
    void gravarChave(int sequencial, const QString &chave);
    // STATUS 1, CSTAT 100, key and protocol of an authorised NFC-e.
    void marcarAutorizada(int sequencial, const QString &chave, const QString &protocolo);

private:
    // The sale's CUPOM_ITENS rows into NFCE_PRODUTOS rows of that NFC-e.
    void copiarItens(int codNfce, int codGerenciador, int codCupom);

    QSqlDatabase m_db;
};

} // namespace tkavlo::checkout
