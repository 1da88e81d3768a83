#pragma once
// actGeraNfce: fills one NFC-e document of the engine from the NFCE row, its NFCE_PRODUTOS
// rows and the company record.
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

    // Adds exactly one document to the engine's list and fills it. `valorPago` is the amount
    // due shown in the finalisation window: the one cash payment the document reports.
    fiscal::NotaFiscal &gerar(fiscal::NFeEngine &engine, const sql::Row &gerenciador, const sql::Row &nfce,
                              const QList<sql::Row> &itens, double valorPago) const;

private:
    QSqlDatabase m_db;
};

} // namespace tkavlo::checkout
