#pragma once
// actGeraNfce: fills one NFC-e document of the engine from the NFCE row, its NFCE_PRODUTOS
// rows and the company record.
#include "checkout/NfceIssue.h"
#include "data/Sql.h"

#include <QList>
#include <QSqlDatabase>

#include <string>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
}

namespace tkavlo::checkout {

class NfceDocumentBuilder {
public:
    // `cpfSemAutorizados`: the buyer (CPF or CNPJ) whose documents name no authorised
    // downloaders; empty: every document names them. `settingsFile`: the travek.ini whose
    // [IBSCBS] section completes the IBS/CBS rates (empty: the published ones only).
    explicit NfceDocumentBuilder(QSqlDatabase db, const QString &cpfSemAutorizados = QString(),
                                 const QString &settingsFile = QString())
        : m_db(db), m_cpfSemAutorizados(cpfSemAutorizados.toStdString()), m_settingsFile(settingsFile)
    {
        std::erase_if(m_cpfSemAutorizados, [](char c) { return c < '0' || c > '9'; });
    }

    // Adds exactly one document to the engine's list and fills it: the items and their
    // taxes, totals summed from the items, each payment of the sale and its change, the
    // emission time in the legal time of the issuer's state; the sale's layout decides the
    // differences (LeiauteNfce). An issuer in the regime normal declares IBS/CBS on every item
    // and IBSCBSTot (none while a rate of the year is missing); a product whose classification
    // cannot be declared raises with its Portuguese reason.
    fiscal::NotaFiscal &gerar(fiscal::NFeEngine &engine, const sql::Row &gerenciador, const sql::Row &nfce,
                              const QList<sql::Row> &itens, const NfceSale &venda) const;

private:
    QString descricaoDaForma(int formaPagamento, const sql::Row &nfce) const;

    QSqlDatabase m_db;
    std::string m_cpfSemAutorizados;
    QString m_settingsFile;
};

} // namespace tkavlo::checkout
