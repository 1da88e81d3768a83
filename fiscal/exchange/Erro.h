#pragma once
// Failure of the fiscal exchange layer: the text is the Portuguese message shown to the user.
#include <stdexcept>
#include <string>

namespace tkavlo::fiscal::exchange {

class ErroFiscal : public std::runtime_error {
public:
    explicit ErroFiscal(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

// Text of the last OpenSSL errors (emptied queue), for diagnostics.
std::string errosOpenSSL();

}  // namespace tkavlo::fiscal::exchange
