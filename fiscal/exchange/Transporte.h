#pragma once
// HTTPS transport of SOAP 1.2 messages with client-certificate authentication (cpp-httplib over
// OpenSSL).
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/Erro.h"

namespace tkavlo::fiscal::exchange {

struct ConfigTransporte {
    std::shared_ptr<const Certificado> certificado;  // client certificate (required)
    std::filesystem::path caBundle;  // CA file that verifies the server; empty: the system's bundle
    long timeoutMs = 5000;           // connecting, then each read and write (> 0)
    bool somenteTls12 = true;        // TLS 1.2 exactly; off: TLS 1.2 or later
    size_t tamanhoMaximoResposta = 8u * 1024 * 1024;
};

struct RespostaHttp {
    bool ok = false;          // transfer completed and HTTP status within 200-202
    int erroInterno = 0;      // httplib::Error of the client (0 when the transfer itself worked)
    bool tempoEsgotado = false;  // nothing came or went for the whole time-out
    long statusHttp = 0;
    std::string corpo;        // whatever came back, even on failure
    std::string erro;         // transport error text of the platform
};

// The kind of a failed transfer (`r.ok` false), from its client error code, the silence and the
// HTTP status.
FalhaTransporte falhaDoTransporte(const RespostaHttp& r);

// Posts SOAP envelopes. Sends of one instance are serialised; each opens its own connection
// (no TLS session reused); the server's certificate and name are always verified.
class Transporte {
public:
    explicit Transporte(ConfigTransporte config);
    ~Transporte();
    RespostaHttp post(const std::string& url, const std::string& soapAction, const std::string& envelope);
    ConfigTransporte& config() { return config_; }

    // The exchange's transport error text: "Erro Interno: " code, "Erro HTTP: " code,
    // "URL: " address, the platform's text and the answer body, one per line.
    static std::string textoErro(const RespostaHttp& r, const std::string& url);

private:
    ConfigTransporte config_;
    std::mutex trava_;
};

}  // namespace tkavlo::fiscal::exchange
