#include "fiscal/exchange/Assinador.h"

#include <cstdlib>
#include <mutex>

#include <libxml/parser.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/openssl/app.h>
#include <xmlsec/openssl/crypto.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>

#include "fiscal/exchange/Erro.h"

namespace tkavlo::fiscal::exchange {

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

struct DocLivre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocLivre>;

std::string nomeLocal(xmlNodePtr n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }

// First element named `nome` (local name) in document order below and including `raiz`.
xmlNodePtr procurar(xmlNodePtr raiz, std::string_view nome) {
    for (xmlNodePtr n = raiz; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (nomeLocal(n) == nome) return n;
        if (xmlNodePtr achado = procurar(n->children, nome)) return achado;
    }
    return nullptr;
}

xmlNodePtr filhoDsig(xmlNodePtr pai, const char* nome) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == nome) return n;
    return nullptr;
}

void removerBrancos(xmlNodePtr no) {
    for (xmlNodePtr n = no->children; n;) {
        xmlNodePtr prox = n->next;
        if (n->type == XML_TEXT_NODE && xmlIsBlankNode(n)) {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        } else if (n->type == XML_ELEMENT_NODE) {
            removerBrancos(n);
        }
        n = prox;
    }
}

std::string semQuebras(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char c : texto)
        if (c != '\n' && c != '\r') r += c;
    return r;
}

Doc lerDoc(std::string_view xml) {
    xmlDocPtr d = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR | XML_PARSE_HUGE);
    return Doc(d);
}

// Registers the Id attribute of `elemento` so that "#..." references resolve. Returns the Id.
std::string registrarId(xmlDocPtr doc, xmlNodePtr elemento) {
    xmlAttrPtr attr = xmlHasProp(elemento, X("Id"));
    if (attr == nullptr) return {};
    xmlChar* valor = xmlNodeListGetString(doc, attr->children, 1);
    std::string id = valor ? reinterpret_cast<const char*>(valor) : "";
    if (valor && xmlGetID(doc, valor) == nullptr) xmlAddID(nullptr, doc, valor, attr);
    xmlFree(valor);
    return id;
}

std::string textoDe(xmlNodePtr n) {
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return semQuebras(r);
}

}  // namespace

void iniciarXmlSec() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        xmlInitParser();
        carregarProvedorLegado();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecOpenSSLAppInit(nullptr) < 0 ||
            xmlSecOpenSSLInit() < 0)
            throw ErroFiscal("Falha ao iniciar a biblioteca de assinatura XML (xmlsec1)");
        xmlSecErrorsDefaultCallbackEnableOutput(getenv("TKAVLO_XMLSEC_DEBUG") != nullptr);
        xmlSecBase64SetDefaultLineSize(1 << 20);  // base64 on one line
    });
}

std::string assinarXml(std::string_view xmlEntrada, const Certificado& certificado, std::string_view elementoDocumento,
                       std::string_view elementoAssinado) {
    iniciarXmlSec();
    const std::string xml = semQuebras(xmlEntrada);
    Doc doc = lerDoc(xml);
    if (!doc) throw ErroFiscal("Erro ao assinar: XML mal formado");
    xmlNodePtr documento = procurar(xmlDocGetRootElement(doc.get()), elementoDocumento);
    if (!documento) throw ErroFiscal("Erro ao assinar: elemento " + std::string(elementoDocumento) + " não encontrado");
    xmlNodePtr assinado = procurar(documento->children, elementoAssinado);
    if (!assinado) throw ErroFiscal("Erro ao assinar: elemento " + std::string(elementoAssinado) + " não encontrado");
    const std::string id = registrarId(doc.get(), assinado);
    if (id.empty()) throw ErroFiscal("Erro ao assinar: atributo Id de " + std::string(elementoAssinado) + " não encontrado");

    // Any earlier signature of the document is replaced.
    for (xmlNodePtr n = documento->children; n;) {
        xmlNodePtr prox = n->next;
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Signature") {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
        }
        n = prox;
    }

    xmlNodePtr assinatura = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!assinatura) throw ErroFiscal("Erro ao assinar: falha ao criar o modelo de assinatura");
    xmlAddChild(documento, assinatura);
    const std::string uri = "#" + id;
    xmlNodePtr ref = xmlSecTmplSignatureAddReference(assinatura, xmlSecTransformSha1Id, nullptr, X(uri.c_str()), nullptr);
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId) ||
        !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
        throw ErroFiscal("Erro ao assinar: falha ao criar a referência");
    xmlNodePtr keyInfo = xmlSecTmplSignatureEnsureKeyInfo(assinatura, nullptr);
    xmlNodePtr x509Data = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509Data || !xmlSecTmplX509DataAddCertificate(x509Data))
        throw ErroFiscal("Erro ao assinar: falha ao criar KeyInfo");
    removerBrancos(assinatura);

    // Key: the certificate's private key plus the signing certificate alone.
    EVP_PKEY* chave = certificado.chavePrivada();
    EVP_PKEY_up_ref(chave);
    xmlSecKeyDataPtr valor = xmlSecOpenSSLEvpKeyAdopt(chave);
    if (!valor) {
        EVP_PKEY_free(chave);
        throw ErroFiscal("Erro ao assinar: chave privada do certificado não suportada");
    }
    xmlSecKeyPtr key = xmlSecKeyCreate();
    xmlSecKeySetValue(key, valor);
    xmlSecKeyDataPtr x509 = xmlSecKeyEnsureData(key, xmlSecOpenSSLKeyDataX509Id);
    X509* c1 = X509_dup(certificado.x509());
    X509* c2 = X509_dup(certificado.x509());
    if (!x509 || xmlSecOpenSSLKeyDataX509AdoptKeyCert(x509, c1) < 0 || xmlSecOpenSSLKeyDataX509AdoptCert(x509, c2) < 0) {
        xmlSecKeyDestroy(key);
        throw ErroFiscal("Erro ao assinar: certificado não suportado");
    }

    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(nullptr);
    ctx->signKey = key;  // owned by the context from here on
    int rc = xmlSecDSigCtxSign(ctx, assinatura);
    xmlSecDSigCtxDestroy(ctx);
    if (rc < 0) throw ErroFiscal("Erro ao assinar o documento: " + errosOpenSSL());

    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
    std::string r(reinterpret_cast<char*>(saida), static_cast<size_t>(tamanho));
    xmlFree(saida);
    return semQuebras(r);
}

DadosAssinatura lerAssinatura(std::string_view xml) {
    DadosAssinatura d;
    Doc doc = lerDoc(xml);
    if (!doc) return d;
    xmlNodePtr sig = procurar(xmlDocGetRootElement(doc.get()), "Signature");
    if (!sig) return d;
    xmlNodePtr signedInfo = filhoDsig(sig, "SignedInfo");
    xmlNodePtr ref = filhoDsig(signedInfo, "Reference");
    if (ref) {
        xmlChar* uri = xmlGetProp(ref, X("URI"));
        d.uri = uri ? reinterpret_cast<const char*>(uri) : "";
        xmlFree(uri);
    }
    d.digestValue = textoDe(filhoDsig(ref, "DigestValue"));
    d.signatureValue = textoDe(filhoDsig(sig, "SignatureValue"));
    d.x509Certificate = textoDe(filhoDsig(filhoDsig(filhoDsig(sig, "KeyInfo"), "X509Data"), "X509Certificate"));
    return d;
}

struct VerificadorAssinatura::Impl {
    xmlSecKeysMngrPtr gerente = nullptr;
};

VerificadorAssinatura::VerificadorAssinatura(const std::filesystem::path& ca) : impl_(std::make_unique<Impl>()) {
    iniciarXmlSec();
    impl_->gerente = xmlSecKeysMngrCreate();
    if (!impl_->gerente || xmlSecOpenSSLAppDefaultKeysMngrInit(impl_->gerente) < 0 ||
        xmlSecOpenSSLAppKeysMngrCertLoad(impl_->gerente, ca.c_str(), xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted) < 0)
        throw ErroFiscal("Falha ao carregar a autoridade certificadora " + ca.string());
}

VerificadorAssinatura::~VerificadorAssinatura() {
    if (impl_->gerente) xmlSecKeysMngrDestroy(impl_->gerente);
}

std::string VerificadorAssinatura::verificar(xmlDocPtr doc, xmlNodePtr documento, std::string_view elementoAssinado) {
    xmlNodePtr sig = nullptr;
    for (xmlNodePtr n = documento->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Signature") sig = n;
    if (!sig) return "Assinatura não encontrada";
    xmlNodePtr assinado = procurar(documento->children, elementoAssinado);
    if (!assinado || registrarId(doc, assinado).empty()) return "Elemento assinado não encontrado";
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(impl_->gerente);
    // Only the documented algorithms are accepted.
    int rc = xmlSecDSigCtxVerify(ctx, sig);
    std::string motivo;
    if (rc < 0)
        motivo = "Erro ao verificar a assinatura";
    else if (ctx->status != xmlSecDSigStatusSucceeded)
        motivo = "Assinatura inválida";
    xmlSecDSigCtxDestroy(ctx);
    return motivo;
}

}  // namespace tkavlo::fiscal::exchange
