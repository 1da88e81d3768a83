#pragma once
// actGeraNfce: fills one NFC-e document of the engine from the NFCE row, its NFCE_PRODUTOS
// rows and the company record.
#include "checkout/NfceIssue.h"
#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
}

namespace tkavlo::checkout {

class NfceDocumentBuilder {
public:
    explicit NfceDocumentBuilder(QSqlDatabase db) : m_db(db) {}

    // Adds exactly one document to the engine's list and fills it: the items and their
    // taxes, totals summed from the items, each payment of the sale and its change, the
    // emission time in the legal time of the issuer's state.
    fiscal::NotaFiscal &gerar(fiscal::NFeEngine &engine, const sql::Row &gerenciador, const sql::Row &nfce,
                              const QList<sql::Row> &itens, const NfceSale &venda) const;

private:
    QSqlDatabase m_db;
};

} // namespace tkavlo::checkout
