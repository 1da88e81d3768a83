#pragma once
// Check digits of state registrations (Inscrição Estadual), one rule per state, as each
// state's tax authority publishes them.
#include <string_view>

namespace tkavlo::fiscal {

// True when `ie` (digits, punctuated or not; SP rural producers start with "P") is a
// registration of the state `uf` ("RS", "SP", ...) with the right length, prefix and check
// digits. "ISENTO" and unknown states are not valid.
bool ValidarIE(std::string_view ie, std::string_view uf);

}  // namespace tkavlo::fiscal
