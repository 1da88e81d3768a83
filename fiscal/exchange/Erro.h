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

// What went wrong in an exchange that did not bring back an answer element.
enum class FalhaTransporte {
    SemConexao,        // the server was not reached (name not resolved, connection refused): nothing sent
    Certificado,       // the TLS handshake failed (client or server certificate, keys, CA): nothing sent
    TempoEsgotado,     // no complete answer within the time-out: the request may have arrived
    Interrompida,      // the transfer broke off (connection lost, answer too large): it may have arrived
    Http,              // the server answered with an HTTP status outside 200-202
    RespostaInvalida,  // an answer came, but holds no answer element of the service
};

// A failed exchange: the kind, the HTTP client's error code and the HTTP status travel with the
// message, so no caller has to read them back from the text.
class ErroTransporte : public ErroFiscal {
public:
    ErroTransporte(const std::string& mensagem, FalhaTransporte tipo, int codigoTransporte, long statusHttp)
        : ErroFiscal(mensagem), tipo(tipo), codigoTransporte(codigoTransporte), statusHttp(statusHttp) {}
    FalhaTransporte tipo;
    int codigoTransporte;  // httplib::Error, 0 when the transfer itself worked
    long statusHttp;       // 0 when no HTTP answer came
};

// Text of the last OpenSSL errors (emptied queue), for diagnostics.
std::string errosOpenSSL();

}  // namespace tkavlo::fiscal::exchange
