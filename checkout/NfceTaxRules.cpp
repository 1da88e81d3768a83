/*
 * Derives the tax fields of NFC-e items from loosely typed database columns and converts amounts
 * to the engine's fixed point, which counts ten-thousandths. Codes are read as optional integers,
 * and those outside the accepted lists are left unset instead of raising an error. For a company's
 * own ICMS the order matters: icmsDoItem first sets the CST and copies the stored amounts, then
 * calcularIcmsProprio reads that CST and may replace base, rate and value.
 */
#include "checkout/NfceTaxRules.h"

#include "core/decimal.hpp"
#include "core/texto.hpp"
#include "core/tipos.hpp"
#include "data/Funcoes.h"
#include "sale/ItemCupom.h"
#include "model/nfe.hpp"

#include <cmath>

namespace tkavlo::checkout {

namespace {

// An integer read from a column that may be text ("500"), a number or empty.
std::optional<int> inteiro(const QVariant &v)
{
    // Null, blank and non-numeric text all give nullopt, which keeps "no code" apart from a real
    // code 0; " 500 " gives 500.
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool umDe(int v, std::initializer_list<int> lista)
{
    for (int x : lista)
        if (x == v)
            return true;
    return false;
}

} // namespace

std::string cfopDoItem(const QVariant &substTribProduto, const QVariant &cfopStEmpresa)
{
    if (inteiro(substTribProduto).value_or(0) == 1) {
        // An empty, unreadable or zero company CFOP all become 0 here and fall through to the
        // default below.
        const int cfop = inteiro(cfopStEmpresa).value_or(0);
        if (cfop != 0)
            return std::to_string(cfop);
    }
    // A sale under tax substitution whose company names no CFOP of its own for it.
    return inteiro(substTribProduto).value_or(0) == 1 ? "5405" : "5102";
}

std::string ncmDoItem(const QVariant &ncm, const QVariant &tipoProduto)
{
    if (inteiro(tipoProduto).value_or(0) == itemcupom::kTipoProdutoServico)
        return "00";
    return fiscal::SomenteNumeros(ncm.toString().toStdString());
}

fiscal::CRT crtDaEmpresa(const QVariant &enquadramentoFederal)
{
    return inteiro(enquadramentoFederal).value_or(0) != 0 ? fiscal::CRT::crtSimplesNacional
                                                          : fiscal::CRT::crtRegimeNormal;
}

void icmsDoItem(const sql::Row &item, const QVariant &enquadramentoFederal, fiscal::ICMS &icms,
                bool csosnDaSubstituicao)
{
    // Both codes are cleared first because the group may be reused; at most one of them is set
    // afterwards, and neither when the stored code is not accepted.
    icms.CST.clear();
    icms.CSOSN.clear();
    if (inteiro(enquadramentoFederal).value_or(0) == 1) {
        if (csosnDaSubstituicao && inteiro(item.value(QStringLiteral("SUBST_TRIB"))).value_or(0) == 1) {
            icms.CSOSN = "500";
        } else if (auto csosn = inteiro(item.value(QStringLiteral("CSOSN")));
                   csosn && umDe(*csosn, {101, 102, 103, 201, 202, 203, 300, 400, 500, 900})) {
            icms.CSOSN = std::to_string(*csosn);
        }
    } else if (auto cst = inteiro(item.value(QStringLiteral("CST")));
               cst && umDe(*cst, {0, 10, 20, 30, 40, 41, 50, 51, 60, 70, 90})) {
        // The CST has two digits, so a stored 0 becomes "00" and 60 stays "60".
        // calcularIcmsProprio compares against this padded form.
        icms.CST = (*cst < 10 ? "0" : "") + std::to_string(*cst);
    }
    // Unset in the model means the writer's own "not set" value (-1).
    const auto origem = inteiro(item.value(QStringLiteral("ORIGEM")));
    icms.orig = origem && umDe(*origem, {0, 1, 2}) ? *origem : -1;
    const auto modalidade = inteiro(item.value(QStringLiteral("ICMS_MODALIDADE")));
    // The two modalities come from the same column but accept different ranges: a stored 4 leaves
    // modBC at -1 and sets modBCST to 4.
    icms.modBC = modalidade && *modalidade >= 0 && *modalidade <= 3 ? *modalidade : -1;
    icms.modBCST = modalidade && *modalidade >= 0 && *modalidade <= 5 ? *modalidade : -1;
    icms.vBC = paraDecimal4(item.value(QStringLiteral("BASE_CALCULO_ICMS")).toDouble());
    icms.pICMS = paraDecimal4(item.value(QStringLiteral("ALIQ_ICMS")).toDouble());
    icms.vICMS = paraDecimal4(item.value(QStringLiteral("VALOR_ICMS")).toDouble());
    // Reduction and substitution amounts are not taken from the row; they are zeroed so that
    // nothing from an earlier use of the group remains.
    icms.pRedBC = icms.pMVAST = icms.pRedBCST = icms.vBCST = icms.pICMSST = icms.vICMSST = fiscal::Decimal4();
}

void pisCofinsDoItem(const sql::Row &item, const QString &prefixo, fiscal::PISCOFINS &grupo)
{
    const auto cst = inteiro(item.value(prefixo + QStringLiteral("_ST")));
    grupo.CST = cst && ((*cst >= 1 && *cst <= 9) || *cst == 49 || *cst == 99)
                    ? (*cst < 10 ? "0" : "") + std::to_string(*cst)
                    : std::string();
    // Base and tax are rounded to cents, while the rate keeps four decimals: 1.65 is held as
    // 16500.
    grupo.vBC = valorMotor(2, item.value(prefixo + QStringLiteral("_VALOR_BASE")));
    grupo.p = paraDecimal4(item.value(prefixo + QStringLiteral("_PERCENTUAL")).toDouble());
    grupo.v = valorMotor(2, item.value(prefixo + QStringLiteral("_VALOR_IMPOSTO")));
}

double aliquotaIcms(const sql::Row &item, const QVariant &aliquotaEmpresa)
{
    const double propria = item.value(QStringLiteral("ALIQ_ICMS")).toDouble();
    return propria > 0 ? propria : aliquotaEmpresa.toDouble();
}

void calcularIcmsProprio(fiscal::ICMS &icms, fiscal::Decimal4 valorLiquido, double aliquota)
{
    // An item with a CSOSN has an empty CST, so it also returns here with its stored amounts
    // untouched.
    if (icms.CST != "00" && icms.CST != "20")
        return;
    // No base reduction is kept for the company's own ICMS: CST 20 is declared on the full base.
    icms.pRedBC = fiscal::Decimal4();
    icms.vBC = valorLiquido;
    icms.pICMS = paraDecimal4(aliquota);
    // base x rate / 100, exact in integers (both in ten-thousandths), then half up to cents.
    const __int128 produto = static_cast<__int128>(icms.vBC.Bruto()) * icms.pICMS.Bruto();
    // For a base of 0.25 at 18%, 2500 x 180000 is 450,000,000; adding half a cent (50,000,000) and
    // dividing gives 5 cents, where plain truncation would give 4. The 128-bit type keeps large
    // products from overflowing before the division.
    const __int128 umCentavo = 100'000'000;  // base x rate x 10^8 = the ICMS in cents x 10^8
    // Integer division truncates toward zero, so the half takes the sign of the product and
    // negative amounts round symmetrically.
    const int64_t centavos = static_cast<int64_t>((produto + (produto >= 0 ? umCentavo / 2 : -umCentavo / 2)) / umCentavo);
    // Cents times 100 are ten-thousandths: 5 cents become 500, which is 0.0500.
    icms.vICMS = fiscal::Decimal4::DeBruto(centavos * 100);
}

double arredonda(int casas, const QVariant &valor)
{
    return static_cast<double>(RoundFin(casas, static_cast<long double>(valor.toDouble())));
}

// Ties go to the even neighbour: 0.03125 scales to 312.5 and becomes 312, while 0.09375 scales to
// 937.5 and becomes 938.
fiscal::Decimal4 paraDecimal4(double valor)
{
    // std::nearbyint follows the current rounding mode, round-to-nearest-even by default.
    return fiscal::Decimal4::DeBruto(static_cast<int64_t>(std::nearbyint(valor * 10000.0)));
}

fiscal::Decimal4 valorMotor(int casas, const QVariant &valor) { return paraDecimal4(arredonda(casas, valor)); }

} // namespace tkavlo::checkout
