#pragma once
// Item-level tax rules of the NFC-e assembled from a sale: CFOP, ICMS by regime, the
// company's CRT, and the conversion of the sale tables' amounts into engine values.
#include "data/Sql.h"

#include <QVariant>
#include <string>

namespace tkavlo::fiscal {
struct ICMS;
struct PISCOFINS;
class Decimal4;
enum class CRT;
}

namespace tkavlo::checkout {

// CFOP of an item: for a product flagged for tax substitution the company's CFOP_ST (when set
// and not zero), else "5405"; "5102" for the others.
std::string cfopDoItem(const QVariant &substTribProduto, const QVariant &cfopStEmpresa);

// NCM an item declares: "00" for a service (as the layout documents), else the digits of the
// stored code ("2101.11.10" -> "21011110").
std::string ncmDoItem(const QVariant &ncm, const QVariant &tipoProduto);

// CRT of the company: any ENQUADRAMENTO_FEDERAL other than 0 (or empty) is Simples Nacional.
fiscal::CRT crtDaEmpresa(const QVariant &enquadramentoFederal);

// ICMS group of one NFCE_PRODUTOS row. The regime test reads ENQUADRAMENTO_FEDERAL = 1
// (Simples Nacional: CSOSN, 500 for a substitution item unless `csosnDaSubstituicao` is off
// and the item's own CSOSN is declared); anything else uses the CST.
// Codes outside the lists stay unset.
void icmsDoItem(const sql::Row &item, const QVariant &enquadramentoFederal, fiscal::ICMS &icms,
                bool csosnDaSubstituicao = true);

// PIS or COFINS group of one NFCE_PRODUTOS row from its `prefixo`_ST, _VALOR_BASE,
// _PERCENTUAL and _VALOR_IMPOSTO columns ("PIS" or "COFINS"). CST 1 to 9, 49 and 99 are
// written "01".."09", "49", "99"; others stay unset.
void pisCofinsDoItem(const sql::Row &item, const QString &prefixo, fiscal::PISCOFINS &grupo);

// ICMS rate of a regime-normal item: the item's own ALIQ_ICMS when it has one (PRODUTOS
// holds no ICMS rate), else the company's ALIQ_ICMS.
double aliquotaIcms(const sql::Row &item, const QVariant &aliquotaEmpresa);

// CST 00 and 20: base, rate and value of the ICMS computed on the item's net value (the
// value rounded half up to cents). Other situations keep what icmsDoItem wrote.
void calcularIcmsProprio(fiscal::ICMS &icms, fiscal::Decimal4 valorLiquido, double aliquota);

// RoundFin(n, value) of a single-precision column.
double arredonda(int casas, const QVariant &valor);
// Engine fixed point: value x 10000 rounded to the nearest whole number, ties to even.
fiscal::Decimal4 paraDecimal4(double valor);
// Both at once: RoundFin(n, value) as an engine amount.
fiscal::Decimal4 valorMotor(int casas, const QVariant &valor);

} // namespace tkavlo::checkout
