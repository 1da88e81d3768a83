#pragma once
// The IBSCBS group of an item and IBSCBSTot of the document, as NT 2025.002-RTC states them.
#include <string>

#include "core/tipos.hpp"
#include "model/nfe.hpp"
#include "reforma/aliquotas.hpp"

namespace tkavlo::fiscal::reforma {

// The classification of a model-65 item (CST may be empty: the classification's own), or why
// it cannot be declared (unknown, not allowed in NFC-e, CST not its own, or groups this
// program does not write), in Portuguese.
struct ClassificacaoDoItem {
    std::string cst, cClassTrib;
    std::string recusa;  // empty: accepted
};
ClassificacaoDoItem ClassificarParaNfce(const std::string& cst, const std::string& cClassTrib);

// Base of the IBS and the CBS of an item (rule UB16-10): vProd - vDesc + vFrete + vSeg + vOutro
// - vPIS - vCOFINS - vICMS - vFCP.
Decimal4 BaseIbsCbs(const Det& det);
// base x rate / 100, half up to cents.
Decimal4 AplicarAliquota(Decimal4 base, Decimal4 percentual);
// rate x (1 - reduction / 100), half up to four decimals (UB28-10, UB47-10, UB66-10).
Decimal4 AliquotaEfetiva(Decimal4 aliquota, Decimal4 reducao);

// Fills det.imposto.ibscbs for an issuer of regime `crt` with an accepted classification.
// Regime normal (CRT 3) only: the rules for Simples Nacional and MEI (CRT 1, 2, 4) are still
// to be published, their items carry no group (returns false). Needs complete rates.
bool PreencherIbsCbs(Det& det, CRT crt, const ClassificacaoDoItem& classificacao, const AliquotasIbsCbs& aliquotas);

// IBSCBSTot as the sums of the items' groups.
void TotalizarIbsCbs(NFe& nfe);

}  // namespace tkavlo::fiscal::reforma
