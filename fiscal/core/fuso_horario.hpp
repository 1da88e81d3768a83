#pragma once
// Legal time of the issuer: the IANA time zone of each state. The conversion itself is
// left to the caller's time-zone library (the engine has none); dates in the document
// carry the offset the caller computed in this zone.
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

// IANA zone of the state `uf` ("AM" -> "America/Manaus"); `cMun` (IBGE municipality code)
// singles out Fernando de Noronha, whose legal time is not that of the rest of Pernambuco.
// Empty for an unknown state.
std::string FusoHorarioDaUF(std::string_view uf, int cMun = 0);

}  // namespace tkavlo::fiscal
