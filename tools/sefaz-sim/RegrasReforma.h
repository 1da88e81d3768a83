#pragma once
// The consumption-tax reform's rules (NT 2025.002-RTC) the authority applies to an NFC-e that
// carries the IBS/CBS groups: classification and CST, rates of the year of emission, reductions,
// values within the tolerance, and IBSCBSTot equal to the sums of the items.
#include <optional>
#include <string>

#include "Rejeicao.h"

#include <libxml/tree.h>

namespace sefazsim {

// The first rule `infNFe` breaks; empty when it keeps them all (or carries no IBS/CBS). A rate
// the law has not published for the year is not checked.
std::optional<Rejeicao> verificarReforma(xmlNodePtr infNFe);

}  // namespace sefazsim
