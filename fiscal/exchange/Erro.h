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

// A message this side refused before sending it: it fails the official schema. Nothing left
// the machine, so the outcome is definite (a local error, never "no answer").
class ErroValidacaoLocal : public ErroFiscal {
public:
    explicit ErroValidacaoLocal(const std::string& mensagem) : ErroFiscal(mensagem) {}
};

// Text of the last OpenSSL errors (emptied queue), for diagnostics.
std::string errosOpenSSL();

}  // namespace tkavlo::fiscal::exchange
