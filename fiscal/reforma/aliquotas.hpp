#pragma once
// IBS and CBS rates by year of emission, as the law has published them (LC 214/2025,
// art. 343-346; NT 2025.002 rules UB18-10, UB37-10, UB56-10).
#include <optional>

#include "core/decimal.hpp"

namespace tkavlo::fiscal::reforma {

// Percentages; an empty one is a rate not (yet) published for that year.
struct AliquotasIbsCbs {
    std::optional<Decimal4> ibsUF, ibsMun, cbs;
    bool Completas() const { return ibsUF && ibsMun && cbs; }
};

// 2025-2026: IBS UF 0,1 %, IBS municipal 0 %, CBS 0,9 %; 2027-2028: IBS UF and municipal
// 0,05 % each, CBS not published; other years: none.
AliquotasIbsCbs AliquotasPublicadas(int ano);

// The published rates, each missing one taken from `configuradas` (a setting), never invented.
AliquotasIbsCbs AliquotasDoAno(int ano, const AliquotasIbsCbs& configuradas);

}  // namespace tkavlo::fiscal::reforma
