#pragma once
// HTTPS transport of SOAP 1.2 messages with client-certificate authentication (libcurl).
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
    long timeoutMs = 5000;
    bool somenteTls12 = true;        // TLS 1.2 exactly; off: TLS 1.2 or later
    size_t tamanhoMaximoResposta = 8u * 1024 * 1024;
};

struct RespostaHttp {
    bool ok = false;          // transfer completed and HTTP status within 200-202
    int erroInterno = 0;      // libcurl code (0 when the transfer itself worked)
    long statusHttp = 0;
    std::string corpo;        // whatever came back, even on failure
    std::string erro;         // transport error text of the platform
};

// The kind of a failed transfer (`r.ok` false), from its libcurl code and HTTP status.
FalhaTransporte falhaDoTransporte(const RespostaHttp& r);

// Posts SOAP envelopes. Sends of one instance are serialised; the server's certificate is
// always verified.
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
