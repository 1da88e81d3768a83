/*
 * Signs XML with enveloped RSA-SHA1 XML-DSig signatures, and reads and verifies them. Signing
 * hashes the canonical form of one element, puts the digest in a canonical SignedInfo, signs that
 * text and places the Signature at the end of the document element. A second route takes text the
 * caller has already canonicalised and returns only the signature's values; both share the
 * SignedInfo builder. libxml2 parses and canonicalises, OpenSSL hashes and signs, and xmlsec does
 * the verification, which needs its one-time start-up first.
 */
#include "fiscal/exchange/Assinador.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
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

#include "fiscal/exchange/DocumentoRecente.h"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/XmlSeguro.h"

namespace tkavlo::fiscal::exchange {

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Lets a unique_ptr own the tree, so the throws in assinarXml free it too.
struct DocLivre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocLivre>;

std::string nomeLocal(xmlNodePtr n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }

// First element named `nome` (local name) in document order below and including `raiz`.
xmlNodePtr procurar(xmlNodePtr raiz, std::string_view nome) { return procurarElemento(raiz, nome); }

// Looks at direct children only and compares the local name, whatever the namespace. A null parent
// gives null, so calls can be nested without a test between them.
xmlNodePtr filhoDsig(xmlNodePtr pai, const char* nome) {
    for (xmlNodePtr n = pai ? pai->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == nome) return n;
    return nullptr;
}

std::string semQuebras(std::string_view texto) {
    std::string r(texto);
    // Most of the work is skipped for text already on one line. Otherwise both characters go:
    // "a\r\nb" becomes "ab".
    if (r.find('\n') != std::string::npos || r.find('\r') != std::string::npos)
        r.erase(std::remove_if(r.begin(), r.end(), [](char c) { return c == '\n' || c == '\r'; }), r.end());
    return r;
}

Doc lerDoc(std::string_view xml) { return Doc(lerXmlSeguro(xml).release()); }

// Registers the Id attribute of `elemento` so that "#..." references resolve. Returns the Id.
std::string registrarId(xmlDocPtr doc, xmlNodePtr elemento) {
    xmlAttrPtr attr = xmlHasProp(elemento, X("Id"));
    if (attr == nullptr) return {};
    xmlChar* valor = xmlNodeListGetString(doc, attr->children, 1);
    std::string id = valor ? reinterpret_cast<const char*>(valor) : "";
    // libxml2 accepts an id value once per document, so one already in its table is not added
    // again.
    if (valor && xmlGetID(doc, valor) == nullptr) xmlAddID(nullptr, doc, valor, attr);
    xmlFree(valor);
    return id;
}

constexpr const char* kDsig = "http://www.w3.org/2000/09/xmldsig#";
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
constexpr const char* kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

std::string valorId(xmlNodePtr elemento) {
    // The returned string is a copy that must be freed; a missing attribute gives null and so an
    // empty id.
    xmlChar* valor = xmlGetNoNsProp(elemento, X("Id"));
    std::string id = valor ? reinterpret_cast<const char*>(valor) : "";
    xmlFree(valor);
    return id;
}

std::string base64(const unsigned char* dados, size_t tamanho) {
    // Base64 takes 4 characters for every 3 bytes begun, plus one for the NUL that EVP_EncodeBlock
    // adds. A 20-byte SHA-1 needs 4 * 7 + 1 = 29 bytes and is cut to 28 afterwards.
    std::string r(4 * ((tamanho + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(r.data()), dados, static_cast<int>(tamanho));
    r.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return r;
}

std::string derBase64(X509* cert) {
    unsigned char* der = nullptr;
    // With a null output pointer i2d_X509 allocates the buffer, which is why OPENSSL_free follows.
    // A null or unencodable certificate gives an empty text, which certificadoBase64 turns into an
    // error.
    int n = cert ? i2d_X509(cert, &der) : -1;
    if (n <= 0) return {};
    std::string r = base64(der, static_cast<size_t>(n));
    OPENSSL_free(der);
    return r;
}

// Output callback appending to a std::string.
int anexar(void* destino, const char* dados, int tamanho) {
    // Returning the full size tells libxml2 that every byte was taken.
    static_cast<std::string*>(destino)->append(dados, static_cast<size_t>(tamanho));
    return tamanho;
}

// SHA-1 fed by libxml2's output buffer.
class Sha1 {
public:
    Sha1() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha1(), nullptr); }
    ~Sha1() { EVP_MD_CTX_free(ctx_); }
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;
    // Static so that it fits libxml2's write callback, with the object passed as the context.
    // Returning -1 on a digest error makes the output buffer fail, and canonizar reports it.
    static int escrever(void* eu, const char* dados, int tamanho) {
        return EVP_DigestUpdate(static_cast<Sha1*>(eu)->ctx_, dados, static_cast<size_t>(tamanho)) == 1 ? tamanho : -1;
    }
    void acrescentar(std::string_view dados) { EVP_DigestUpdate(ctx_, dados.data(), dados.size()); }
    std::string base64() {
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        // Finalising ends the digest, so base64() is called once, after the last data.
        EVP_DigestFinal_ex(ctx_, md, &n);
        return exchange::base64(md, n);
    }

private:
    EVP_MD_CTX* ctx_;
};

// Visible to the canonicaliser: `raiz` and everything below it (namespace nodes by their element).
int dentroDe(void* raiz, xmlNodePtr no, xmlNodePtr pai) {
    // A namespace node is an xmlNs with no parent link, so the climb starts at the element that
    // carries it. Other nodes start at themselves.
    for (xmlNodePtr n = no->type == XML_NAMESPACE_DECL ? pai : no; n; n = n->parent)
        if (n == raiz) return 1;
    return 0;
}

// Inclusive C14N 1.0 (without comments) of the subtree of `elemento` in its document, written to `escrever`.
bool canonizar(xmlDocPtr doc, xmlNodePtr elemento, xmlOutputWriteCallback escrever, void* destino) {
    xmlOutputBufferPtr saida = xmlOutputBufferCreateIO(escrever, nullptr, destino, nullptr);
    if (!saida) return false;
    // The element is canonicalised inside its document, not as a copy, because inclusive C14N also
    // writes namespaces inherited from its ancestors on it. Leaving those out would change the
    // digest.
    int rc = xmlC14NExecute(doc, dentroDe, elemento, XML_C14N_1_0, nullptr, 0, saida);
    // Closing flushes the remaining bytes and frees the buffer, so it stands first in the test and
    // runs even when canonicalising failed.
    return xmlOutputBufferClose(saida) >= 0 && rc >= 0;
}

// base64 RSA-SHA1 (PKCS#1 v1.5) of `texto`; empty on failure.
std::string assinarRsaSha1(EVP_PKEY* chave, std::string_view texto) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string r;
    size_t tamanho = 0;
    // The first EVP_DigestSign, without a buffer, only reports the size needed; the second writes
    // the signature and sets its real length. A 2048-bit key gives 256 bytes, or 344 base64
    // characters.
    if (ctx && EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave) == 1 &&
        EVP_DigestSign(ctx, nullptr, &tamanho, reinterpret_cast<const unsigned char*>(texto.data()), texto.size()) == 1) {
        std::vector<unsigned char> assinatura(tamanho);
        if (EVP_DigestSign(ctx, assinatura.data(), &tamanho, reinterpret_cast<const unsigned char*>(texto.data()),
                           texto.size()) == 1)
            r = base64(assinatura.data(), tamanho);
    }
    EVP_MD_CTX_free(ctx);
    // A failure at whichever step leaves `r` empty and ends here in an exception, so callers do
    // not have to test for an empty signature.
    if (r.empty()) throw ErroFiscal("Erro ao assinar o documento: " + errosOpenSSL());
    return r;
}

// The certificate's private key, when it is one this signer handles (RSA).
EVP_PKEY* chaveRsa(const Certificado& certificado) {
    EVP_PKEY* chave = certificado.chavePrivada();
    // The algorithm is checked here because the SignatureMethod written into the XML is fixed to
    // RSA.
    if (!chave || EVP_PKEY_get_base_id(chave) != EVP_PKEY_RSA)
        throw ErroFiscal("Erro ao assinar: chave privada do certificado não suportada");
    return chave;
}

std::string certificadoBase64(const Certificado& certificado) {
    std::string r = derBase64(certificado.x509());
    if (r.empty()) throw ErroFiscal("Erro ao assinar: certificado não suportado");
    return r;
}

// Canonical SignedInfo of one reference, where the XML-DSig namespace is the only default
// one in scope and no prefixed namespace is (its text is then fixed).
std::string signedInfoCanonico(std::string_view uri, std::string_view digest) {
    std::string r;
    r.reserve(700);
    // C14N writes empty elements as a start and an end tag, hence the long forms. These bytes must
    // equal what a verifier gets by canonicalising the Signature, so one changed character or
    // space breaks verification. `uri` goes in unescaped and must have passed idSimples.
    r.append("<SignedInfo xmlns=\"").append(kDsig).append("\"><CanonicalizationMethod Algorithm=\"").append(kC14N);
    r.append("\"></CanonicalizationMethod><SignatureMethod Algorithm=\"").append(kRsaSha1);
    r.append("\"></SignatureMethod><Reference URI=\"").append(uri).append("\"><Transforms><Transform Algorithm=\"");
    r.append(kEnveloped).append("\"></Transform><Transform Algorithm=\"").append(kC14N);
    r.append("\"></Transform></Transforms><DigestMethod Algorithm=\"").append(kSha1).append("\"></DigestMethod><DigestValue>");
    r.append(digest).append("</DigestValue></Reference></SignedInfo>");
    return r;
}

constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// An Id that needs no escaping in an attribute.
bool idSimples(std::string_view id) {
    // An empty id passes this test, so callers check for emptiness themselves.
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == ':';
    });
}

// Offset of the end tag of the root element `raiz` in its text (after the declaration), or
// npos when the text does not end with "</name>" (prefix included) and blanks.
size_t posicaoFimElemento(std::string_view texto, xmlNodePtr raiz) {
    std::string tag = "</";
    if (raiz->ns && raiz->ns->prefix) tag.append(reinterpret_cast<const char*>(raiz->ns->prefix)).append(":");
    tag.append(reinterpret_cast<const char*>(raiz->name));
    // The last match is the root's end tag if only blanks follow. For root "a", "<a></a>" gives 3;
    // a comment after the end tag gives npos, and assinarXml then serialises the tree.
    const size_t p = texto.rfind(tag);
    if (p == std::string_view::npos) return p;
    size_t q = p + tag.size();
    while (q < texto.size() && (texto[q] == ' ' || texto[q] == '\t')) ++q;
    // Also turns down a longer name that merely begins the same, such as "</ab>" when looking for
    // "</a".
    if (q >= texto.size() || texto[q] != '>') return std::string_view::npos;
    for (++q; q < texto.size(); ++q)
        if (texto[q] != ' ' && texto[q] != '\t') return std::string_view::npos;
    return p;
}

std::string textoDe(xmlNodePtr n) {
    if (!n) return {};
    // The content is a copy to be freed. Line breaks are taken out because base64 values may
    // arrive wrapped.
    xmlChar* c = xmlNodeGetContent(n);
    std::string r = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return semQuebras(r);
}

}  // namespace

void iniciarXmlSec() {
    static std::once_flag uma;
    // If the function throws, call_once leaves the flag unset, so a later call tries the start-up
    // again.
    std::call_once(uma, [] {
        xmlInitParser();
        carregarProvedorLegado();
        if (xmlSecInit() < 0 || xmlSecCheckVersion() != 1 || xmlSecOpenSSLAppInit(nullptr) < 0 ||
            xmlSecOpenSSLInit() < 0)
            throw ErroFiscal("Falha ao iniciar a biblioteca de assinatura XML (xmlsec1)");
        // xmlsec prints its errors only when this variable exists; its value does not matter.
        xmlSecErrorsDefaultCallbackEnableOutput(getenv("TKAVLO_XMLSEC_DEBUG") != nullptr);
        xmlSecBase64SetDefaultLineSize(1 << 20);  // base64 on one line
    });
}

std::string assinarXml(std::string_view xmlEntrada, const Certificado& certificado, std::string_view elementoDocumento,
                       std::string_view elementoAssinado) {
    iniciarXmlSec();
    // Breaks are removed before parsing because the digest must cover the same one-line text that
    // is returned. Removing them afterwards could change the signed content.
    const std::string xml = semQuebras(xmlEntrada);
    Doc doc = lerDoc(xml);
    if (!doc) throw ErroFiscal("Erro ao assinar: XML mal formado");
    xmlNodePtr documento = procurar(xmlDocGetRootElement(doc.get()), elementoDocumento);
    if (!documento) throw ErroFiscal("Erro ao assinar: elemento " + std::string(elementoDocumento) + " não encontrado");
    xmlNodePtr assinado = procurar(documento->children, elementoAssinado);
    if (!assinado) throw ErroFiscal("Erro ao assinar: elemento " + std::string(elementoAssinado) + " não encontrado");
    const std::string id = valorId(assinado);
    if (id.empty()) throw ErroFiscal("Erro ao assinar: atributo Id de " + std::string(elementoAssinado) + " não encontrado");

    // Key and certificate are fetched before the tree is touched, so an unsupported certificate
    // fails early.
    EVP_PKEY* chave = chaveRsa(certificado);
    const std::string certificadoB64 = certificadoBase64(certificado);

    // Any earlier signature of the document is replaced.
    bool substituida = false;
    for (xmlNodePtr n = documento->children; n;) {
        // The next sibling is read first because `n` may be freed below.
        xmlNodePtr prox = n->next;
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Signature") {
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            substituida = true;
        }
        n = prox;
    }

    // Reference "#Id": enveloped-signature removes nothing from the signed element (the
    // Signature is its sibling), so the digest is SHA-1 of the element's inclusive C14N.
    Sha1 sha1;
    // The element is hashed in its place in the tree, before the new Signature is added.
    if (!canonizar(doc.get(), assinado, &Sha1::escrever, &sha1)) throw ErroFiscal("Erro ao assinar: falha na canonização");
    const std::string digest = sha1.base64();
    const std::string uri = "#" + id;

    // The Signature element, last child of the document element.
    xmlNodePtr sig = xmlNewDocNode(doc.get(), nullptr, X("Signature"), nullptr);
    // A null prefix makes this the default namespace on Signature, and the children built below
    // reuse the same declaration.
    xmlNsPtr ns = xmlNewNs(sig, X(kDsig), nullptr);
    xmlSetNs(sig, ns);
    // Attached before SignedInfo is canonicalised, so that the namespaces in scope at its final
    // place are taken into account.
    xmlAddChild(documento, sig);
    auto filho = [ns](xmlNodePtr pai, const char* nome, const char* algoritmo = nullptr) {
        xmlNodePtr n = xmlNewChild(pai, ns, X(nome), nullptr);
        if (algoritmo) xmlNewProp(n, X("Algorithm"), X(algoritmo));
        return n;
    };
    // The children follow the order of signedInfoCanonico and of the text written further down.
    // All three must describe the same SignedInfo, or the signed bytes differ from the document's.
    xmlNodePtr si = filho(sig, "SignedInfo");
    filho(si, "CanonicalizationMethod", kC14N);
    filho(si, "SignatureMethod", kRsaSha1);
    xmlNodePtr ref = filho(si, "Reference");
    xmlNewProp(ref, X("URI"), X(uri.c_str()));
    xmlNodePtr transforms = filho(ref, "Transforms");
    filho(transforms, "Transform", kEnveloped);
    filho(transforms, "Transform", kC14N);
    filho(ref, "DigestMethod", kSha1);
    xmlNewTextChild(ref, ns, X("DigestValue"), X(digest.c_str()));

    // Canonical SignedInfo. Where only default namespaces are in scope (the XML-DSig one
    // replaces the document's) its text is fixed; otherwise the canonicaliser writes it.
    bool prefixados = false;
    // Lists the declarations of the element and its ancestors. Inclusive C14N would write a
    // prefixed one on SignedInfo, which the fixed text lacks; "xml" is bound implicitly and does
    // not count. Only the list is freed, as the declarations belong to the tree.
    if (xmlNsPtr* lista = xmlGetNsList(doc.get(), documento)) {
        for (xmlNsPtr* n = lista; *n; ++n)
            if ((*n)->prefix && !xmlStrEqual((*n)->prefix, X("xml"))) prefixados = true;
        xmlFree(lista);
    }
    std::string signedInfo;
    if (!prefixados && idSimples(id)) {
        signedInfo = signedInfoCanonico(uri, digest);
    } else if (!canonizar(doc.get(), si, &anexar, &signedInfo)) {
        throw ErroFiscal("Erro ao assinar: falha na canonização");
    }
    const std::string assinatura = assinarRsaSha1(chave, signedInfo);
    // SignatureValue and KeyInfo lie outside SignedInfo, so they can be added after signing
    // without changing what was signed.
    xmlNewTextChild(sig, ns, X("SignatureValue"), X(assinatura.c_str()));
    xmlNodePtr x509Data = filho(filho(sig, "KeyInfo"), "X509Data");
    xmlNewTextChild(x509Data, ns, X("X509Certificate"), X(certificadoB64.c_str()));

    // The text: when the document element is the root and had no signature, the input text
    // itself with the Signature before its end tag (what serialising the tree would give for
    // the writer's output, without the cost); otherwise the serialised tree.
    std::string r;
    // With a replaced signature the input text still holds the old one, so only the tree can be
    // written out.
    if (!substituida && documento == xmlDocGetRootElement(doc.get()) && idSimples(id)) {
        std::string_view corpo = xml;
        // The input's declaration is cut off because kDeclaracao is written in its place. Without
        // a closing "?>" nothing remains, the next test fails and the tree is serialised.
        if (corpo.starts_with("<?xml")) {
            const size_t fim = corpo.find("?>");
            corpo.remove_prefix(fim == std::string_view::npos ? corpo.size() : fim + 2);
        }
        const size_t fimTag = posicaoFimElemento(corpo, documento);
        if (corpo.starts_with("<") && fimTag != std::string_view::npos) {
            r.reserve(corpo.size() + 2048);
            r.append(kDeclaracao).append(corpo.substr(0, fimTag));
            // Short empty tags are fine here, since canonicalising expands them to the forms that
            // were signed. The text must match the nodes added above, because tree and text are
            // handed over together at the end.
            r.append("<Signature xmlns=\"").append(kDsig).append("\"><SignedInfo><CanonicalizationMethod Algorithm=\"");
            r.append(kC14N).append("\"/><SignatureMethod Algorithm=\"").append(kRsaSha1).append("\"/><Reference URI=\"");
            r.append(uri).append("\"><Transforms><Transform Algorithm=\"").append(kEnveloped);
            r.append("\"/><Transform Algorithm=\"").append(kC14N).append("\"/></Transforms><DigestMethod Algorithm=\"");
            r.append(kSha1).append("\"/><DigestValue>").append(digest).append("</DigestValue></Reference></SignedInfo><SignatureValue>");
            r.append(assinatura).append("</SignatureValue><KeyInfo><X509Data><X509Certificate>").append(certificadoB64);
            r.append("</X509Certificate></X509Data></KeyInfo></Signature>").append(corpo.substr(fimTag));
        }
    }
    if (r.empty()) {
        xmlChar* saida = nullptr;
        int tamanho = 0;
        // libxml2 ends the declaration and the document with line breaks, which semQuebras
        // removes.
        xmlDocDumpMemoryEnc(doc.get(), &saida, &tamanho, "UTF-8");
        r = semQuebras(std::string_view(reinterpret_cast<char*>(saida), static_cast<size_t>(tamanho)));
        xmlFree(saida);
    }
    // Ownership of the tree passes on with its text, and `doc` is empty from here.
    guardarDocumentoRecente(r, doc.release());
    return r;
}

DadosAssinatura assinarCanonico(std::initializer_list<std::string_view> canonico, std::string_view id,
                                const Certificado& certificado) {
    // The id goes into the SignedInfo unescaped, so only plain characters are accepted.
    if (id.empty() || !idSimples(id)) throw ErroFiscal("Erro ao assinar: atributo Id inválido");
    EVP_PKEY* chave = chaveRsa(certificado);
    Sha1 sha1;
    // The parts are hashed back to back, so "<a>" and "</a>" give the digest of "<a></a>".
    // Together they must be the element's exact canonical bytes, inherited namespace declarations
    // included, because nothing is parsed here.
    for (std::string_view parte : canonico) sha1.acrescentar(parte);
    DadosAssinatura d;
    d.uri = "#" + std::string(id);
    d.digestValue = sha1.base64();
    // The digest must be in place first, as it is part of the text being signed.
    d.signatureValue = assinarRsaSha1(chave, signedInfoCanonico(d.uri, d.digestValue));
    d.x509Certificate = certificadoBase64(certificado);
    return d;
}

// Only reads the fields of the first Signature found and does not check them. Malformed XML, a
// missing Signature or a missing child leaves the matching fields empty.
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

// The keys manager is freed by the destructor. `semCadeia` is set by the constructor without a CA
// and makes verificar leave out the certificate chain.
struct VerificadorAssinatura::Impl {
    xmlSecKeysMngrPtr gerente = nullptr;
    bool semCadeia = false;
};

namespace {

// The keys manager's X509 store loads the system's CA bundle when it is made
// (X509_STORE_set_default_paths). A check that never looks at the chain does not use it, and
// reading it costs more than the check: for that moment the bundle is an empty file.
class SemPacoteDeCas {
public:
    SemPacoteDeCas() {
        // The value is copied because setenv may invalidate the text that getenv returned.
        if (const char* v = std::getenv(kVariavel)) antes_ = v;
        setenv(kVariavel, "/dev/null", 1);
    }
    ~SemPacoteDeCas() {
        // A variable that was unset is removed again, not left behind as an empty one.
        if (antes_) setenv(kVariavel, antes_->c_str(), 1);
        else unsetenv(kVariavel);
    }
    SemPacoteDeCas(const SemPacoteDeCas&) = delete;
    SemPacoteDeCas& operator=(const SemPacoteDeCas&) = delete;

private:
    static constexpr const char* kVariavel = "SSL_CERT_FILE";
    std::optional<std::string> antes_;
};

}  // namespace

VerificadorAssinatura::VerificadorAssinatura() : impl_(std::make_unique<Impl>()) {
    iniciarXmlSec();
    impl_->gerente = xmlSecKeysMngrCreate();
    impl_->semCadeia = true;
    // Declared just before the manager's initialisation, the step that builds the X509 store. The
    // variable is restored when the constructor ends, also when it throws.
    const SemPacoteDeCas semPacote;
    if (!impl_->gerente || xmlSecOpenSSLAppDefaultKeysMngrInit(impl_->gerente) < 0)
        throw ErroFiscal("Falha ao preparar a verificação de assinaturas");
}

VerificadorAssinatura::VerificadorAssinatura(const std::filesystem::path& ca) : impl_(std::make_unique<Impl>()) {
    iniciarXmlSec();
    impl_->gerente = xmlSecKeysMngrCreate();
    // The stores must exist before the PEM file can be loaded into them as trusted. `semCadeia`
    // stays false, so certificates are checked against this authority.
    if (!impl_->gerente || xmlSecOpenSSLAppDefaultKeysMngrInit(impl_->gerente) < 0 ||
        xmlSecOpenSSLAppKeysMngrCertLoad(impl_->gerente, ca.c_str(), xmlSecKeyDataFormatPem, xmlSecKeyDataTypeTrusted) < 0)
        throw ErroFiscal("Falha ao carregar a autoridade certificadora " + ca.string());
}

VerificadorAssinatura::~VerificadorAssinatura() {
    if (impl_->gerente) xmlSecKeysMngrDestroy(impl_->gerente);
}

// An empty return means the signature was accepted; otherwise the text gives the reason.
std::string VerificadorAssinatura::verificar(xmlDocPtr doc, xmlNodePtr documento, std::string_view elementoAssinado,
                                            std::string* cnpjSignatario) {
    xmlNodePtr sig = nullptr;
    // Only direct children count, and the last Signature wins, which is where assinarXml puts it.
    for (xmlNodePtr n = documento->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Signature") sig = n;
    if (!sig) return "Assinatura não encontrada";
    xmlNodePtr assinado = procurar(documento->children, elementoAssinado);
    // libxml2 does not treat "Id" as an identifier without a DTD, so it is registered before
    // xmlsec has to resolve the "#..." reference.
    const std::string id = assinado ? registrarId(doc, assinado) : std::string();
    if (id.empty()) return "Elemento assinado não encontrado";
    // Exactly one Reference, and it names the signed element of this document: a valid
    // signature over anything else (another element, another document) proves nothing.
    int referencias = 0;
    std::string uri;
    for (xmlNodePtr n = filhoDsig(sig, "SignedInfo") ? filhoDsig(sig, "SignedInfo")->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && nomeLocal(n) == "Reference") {
            ++referencias;
            xmlChar* valor = xmlGetNoNsProp(n, X("URI"));
            uri = valor ? reinterpret_cast<const char*>(valor) : "";
            xmlFree(valor);
        }
    // With Id "A1" the single URI has to be "#A1"; an empty URI or a second Reference is refused
    // before any cryptography runs.
    if (referencias != 1 || uri != "#" + id) return "Referência da assinatura difere do elemento assinado";
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(impl_->gerente);
    if (!ctx) return "Erro ao verificar a assinatura";
    // Limits references to this document, so xmlsec does not open files or network addresses named
    // in the XML.
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    // The signature is still checked with the key of the enclosed certificate, but who issued that
    // certificate is not.
    if (impl_->semCadeia) ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    // A negative return means processing failed; a signature that does not match shows only in
    // ctx->status, so both are tested.
    int rc = xmlSecDSigCtxVerify(ctx, sig);
    std::string motivo;
    if (rc < 0)
        motivo = "Erro ao verificar a assinatura";
    else if (ctx->status != xmlSecDSigStatusSucceeded)
        motivo = "Assinatura inválida";
    else if (cnpjSignatario) {
        // The CNPJ comes from the certificate of the key xmlsec used, not from the document's own
        // fields. It is written only after success, so on failure the caller's string stays as it
        // was.
        xmlSecKeyDataPtr x509 = ctx->signKey ? xmlSecKeyGetData(ctx->signKey, xmlSecOpenSSLKeyDataX509Id) : nullptr;
        *cnpjSignatario = cnpjDoCertificado(x509 ? xmlSecOpenSSLKeyDataX509GetKeyCert(x509) : nullptr);
    }
    // The context owns the key and its certificate, so the CNPJ has to be read before this.
    xmlSecDSigCtxDestroy(ctx);
    return motivo;
}

}  // namespace tkavlo::fiscal::exchange
