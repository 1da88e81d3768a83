#pragma once
// XML digital signature (XML-DSig) of NF-e documents with xmlsec1's OpenSSL back-end.
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include <libxml/tree.h>

#include "fiscal/exchange/Certificado.h"

namespace tkavlo::fiscal::exchange {

// Values read back from a signed document.
struct DadosAssinatura {
    std::string uri;              // "#NFe" + key
    std::string digestValue;      // base64 SHA-1 of the canonical infNFe
    std::string signatureValue;   // base64 RSA-SHA1
    std::string x509Certificate;  // base64 DER of the signing certificate
};

// Signs `xml` (UTF-8) with an enveloped signature over the element `elementoAssinado` (by
// its Id attribute), the Signature placed as the last child of `elementoDocumento`:
// C14N 1.0, SHA-1, RSA-SHA1, the signing certificate alone in X509Certificate. An existing
// Signature is replaced. The result is UTF-8 with declaration and holds no line breaks
// (they are removed before the digest, so the signature covers the final text).
std::string assinarXml(std::string_view xml, const Certificado& certificado,
                       std::string_view elementoDocumento = "NFe",
                       std::string_view elementoAssinado = "infNFe");

// The signature that assinarXml would put on an element whose C14N 1.0 form the caller
// already holds (`canonico`, the concatenation of the pieces) and whose Id is `id`, placed
// where only default namespaces are in scope (as in an NFe written by this system): the
// digest is taken over the pieces as they are, nothing is parsed. The caller answers for
// the pieces being the canonical form; the result is what lerAssinatura reads back.
DadosAssinatura assinarCanonico(std::initializer_list<std::string_view> canonico, std::string_view id,
                                const Certificado& certificado);

// Reads URI, DigestValue, SignatureValue and X509Certificate of the first Signature found
// in `xml` (empty fields when absent).
DadosAssinatura lerAssinatura(std::string_view xml);

// Verifies XML signatures whose certificate travels in KeyInfo, trusting one CA (PEM file),
// or, built without one, with the embedded certificate as it is (whether the document is
// unchanged since that certificate's key signed it; its chain is not looked at).
class VerificadorAssinatura {
public:
    explicit VerificadorAssinatura(const std::filesystem::path& caConfiavelPem);
    VerificadorAssinatura();
    ~VerificadorAssinatura();
    VerificadorAssinatura(const VerificadorAssinatura&) = delete;
    VerificadorAssinatura& operator=(const VerificadorAssinatura&) = delete;

    // Verifies the Signature child of `documento` (e.g. an NFe element of `doc`): one
    // Reference, to "#" + the Id of `elementoAssinado` in the same document, and a valid
    // signature by a certificate of the trusted CA. Empty text when valid, else the reason.
    // When valid, `cnpjSignatario` receives the signing certificate's CNPJ ("" when none).
    std::string verificar(xmlDocPtr doc, xmlNodePtr documento, std::string_view elementoAssinado = "infNFe",
                          std::string* cnpjSignatario = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Initialises libxml2/xmlsec1 once per process (called by the functions above).
void iniciarXmlSec();

}  // namespace tkavlo::fiscal::exchange
