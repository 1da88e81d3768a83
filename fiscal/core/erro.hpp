#pragma once
// Every failure of the fiscal engine is reported as an EFiscalError whose what() is the
// Portuguese message shown to the user.
#include <stdexcept>
#include <string>

namespace tkavlo::fiscal {

class EFiscalError : public std::runtime_error {
public:
    explicit EFiscalError(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

}  // namespace tkavlo::fiscal
