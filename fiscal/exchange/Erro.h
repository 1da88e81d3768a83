#pragma once
// Failure of the fiscal exchange layer: the text is the Portuguese message shown to the user.
// It is an EFiscalError, so callers of the engine catch one type.
#include <string>

#include "fiscal/core/erro.hpp"

namespace tkavlo::fiscal::exchange {

class ErroFiscal : public tkavlo::fiscal::EFiscalError {
public:
    explicit ErroFiscal(const std::string& mensagem) : EFiscalError(mensagem) {}
};

// A failure on this computer before anything was sent (the request could not be written to
// disk: full, read-only, no permission). The authority never saw the request.
class ErroLocal : public ErroFiscal {
public:
    explicit ErroLocal(const std::string& mensagem) : ErroFiscal(mensagem) {}
};

// Text of the last OpenSSL errors (emptied queue), for diagnostics.
std::string errosOpenSSL();

}  // namespace tkavlo::fiscal::exchange
