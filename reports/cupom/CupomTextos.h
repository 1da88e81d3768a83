#pragma once
#include "../ReportData.h"

#include <QDate>
#include <QString>

// The texts the sale receipts compute before printing, from the company record (G) and
// the sale (CUPOM).
namespace tkavlo::reports::cupom {

QString linhaEndereco(const DataRow &g);      // "Endereço: " street, number[, complement]
QString linhaCep(const DataRow &g);           // "CEP: 00000-000 - district - city/UF"
QString linhaCnpj(const DataRow &g);          // "CNPJ: 00.000.000/0000-00 - IE: ..."
QString linhaFone(const DataRow &g);          // "Fone: ... - city - UF"
QString linhaTributos(const DataRow &cupom);  // "VLR. APROX. TRIBUTOS: R$ 1,23 (4,56%). Fonte: IBPT"
QString nomeDiaDaSemana(const QDate &date);   // "Domingo", "Segunda - Feira", ... "Sábado"
QString linhaLocalEDia(const DataRow &g, const QDate &today);  // "city/UF - weekday"

} // namespace tkavlo::reports::cupom
