#pragma once
// A1 certificates (PKCS#12 files) of the installation's certificate folder.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace tkavlo::fiscal::exchange {

// A certificate with its private key, opened from a PKCS#12 file. Immutable once loaded;
// shared between the signer and the transport.
class Certificado {
public:
    ~Certificado();
    Certificado(const Certificado&) = delete;
    Certificado& operator=(const Certificado&) = delete;

    // Opens one PKCS#12 file with its PIN (older RC2-40 files too).
    static std::shared_ptr<Certificado> abrirArquivo(const std::filesystem::path& arquivo,
                                                     std::string_view pin);

    // Opens, among the .pfx/.p12 files of a folder, the one whose serial number equals
    // `numeroSerie` (hexadecimal, any case, separators ignored).
    static std::shared_ptr<Certificado> abrirDaPasta(const std::filesystem::path& pasta,
                                                     std::string_view numeroSerie,
                                                     std::string_view pin);

    // Serial number in upper-case hexadecimal without separators or leading zeros.
    const std::string& numeroSerie() const { return serie_; }
    // Company CNPJ (14 digits) of an e-CNPJ certificate, empty when none is found.
    const std::string& cnpj() const { return cnpj_; }
    const std::string& nomeComum() const { return cn_; }
    std::chrono::system_clock::time_point validade() const { return validade_; }
    // Expiry date as dd/mm/yyyy.
    std::string validadeTexto() const;
    bool expirado(std::chrono::system_clock::time_point agora = std::chrono::system_clock::now()) const {
        return agora > validade_;
    }
    // Raises "Data de Validade do Certificado já expirou: dd/mm/yyyy" when expired.
    void verificarValidade() const;

    X509* x509() const { return cert_; }
    EVP_PKEY* chavePrivada() const { return chave_; }
    // Extra certificates of the file (intermediate CAs), may be null.
    STACK_OF(X509)* cadeia() const { return cadeia_; }
    const std::filesystem::path& arquivo() const { return arquivo_; }

    // Normalises a serial number text: hexadecimal digits only, upper case, no leading zeros.
    static std::string normalizarSerie(std::string_view texto);

private:
    Certificado() = default;
    X509* cert_ = nullptr;
    EVP_PKEY* chave_ = nullptr;
    STACK_OF(X509)* cadeia_ = nullptr;
    std::string serie_, cnpj_, cn_;
    std::chrono::system_clock::time_point validade_{};
    std::filesystem::path arquivo_;
};

// Company CNPJ of an e-CNPJ certificate: the otherName 2.16.76.1.3.3 of subjectAltName, else
// the 14 digits after ":" in the common name; empty when none.
std::string cnpjDoCertificado(X509* cert);

// Makes OpenSSL's legacy algorithms (RC2-40 PKCS#12 files) available; idempotent.
void carregarProvedorLegado();

}  // namespace tkavlo::fiscal::exchange
