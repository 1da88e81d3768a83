/*
 * Opens PKCS#12 files into shared Certificado objects and derives the serial, common name, CNPJ
 * and expiry from the X.509 certificate once, at load. abrirDaPasta filters a folder by extension
 * and hands each candidate to abrirArquivo, which has abrir decode the file and check the PIN
 * before the reading helpers run. Both sides of the serial comparison pass through
 * normalizarSerie. Decoding needs the OpenSSL providers, so both entry points load them first.
 * Failures surface as ErroFiscal, and abrirDaPasta tells a refused PIN from other errors by the
 * start of the message.
 */
#include "fiscal/exchange/Certificado.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <vector>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include "core/texto.hpp"
#include "fiscal/exchange/Erro.h"

namespace tkavlo::fiscal::exchange {

namespace {

constexpr const char* kOidCnpj = "2.16.76.1.3.3";

// The length is passed explicitly because ASN.1 data may hold zero bytes; the bytes are copied
// without character set conversion.
std::string textoAsn1(const ASN1_STRING* s) {
    if (s == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                       static_cast<size_t>(ASN1_STRING_length(s)));
}

std::string cnpjDoOtherName(X509* cert) {
    // The decoded list is a separate allocation owned by this function, unlike the pointers taken
    // from it, and is released at the end.
    auto* nomes = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr));
    if (nomes == nullptr) return {};
    std::string cnpj;
    ASN1_OBJECT* oid = OBJ_txt2obj(kOidCnpj, 1);
    for (int i = 0; i < sk_GENERAL_NAME_num(nomes) && cnpj.empty(); ++i) {
        GENERAL_NAME* nome = sk_GENERAL_NAME_value(nomes, i);
        // The type is tested first because `d` is a union: otherName may only be read when the
        // entry is a GEN_OTHERNAME.
        if (nome->type != GEN_OTHERNAME || OBJ_cmp(nome->d.otherName->type_id, oid) != 0) continue;
        ASN1_TYPE* valor = nome->d.otherName->value;
        std::string bruto;
        switch (valor->type) {
            case V_ASN1_OCTET_STRING:
            case V_ASN1_PRINTABLESTRING:
            case V_ASN1_UTF8STRING:
            case V_ASN1_IA5STRING:
            case V_ASN1_VISIBLESTRING:
                bruto = textoAsn1(valor->value.asn1_string);
                break;
            // Other ASN.1 types leave `bruto` empty, so the entry yields nothing and the loop
            // moves on.
            default:
                break;
        }
        // 14 characters: digits, or capital letters in an alphanumeric CNPJ's root and branch
        std::string caracteres = fiscal::SomenteAlfanumericos(bruto);
        // A longer value is cut to its first 14 characters; a shorter one leaves `cnpj` empty and
        // the search continues.
        if (caracteres.size() >= 14) cnpj = caracteres.substr(0, 14);
    }
    ASN1_OBJECT_free(oid);
    GENERAL_NAMES_free(nomes);
    return cnpj;
}

std::string lerNomeComum(X509* cert) {
    X509_NAME* sujeito = X509_get_subject_name(cert);
    int pos = X509_NAME_get_index_by_NID(sujeito, NID_commonName, -1);
    if (pos < 0) return {};
    ASN1_STRING* dado = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(sujeito, pos));
    unsigned char* utf8 = nullptr;
    // The name may be stored in several ASN.1 encodings, so it is converted to UTF-8 in a buffer
    // that OpenSSL allocates and OPENSSL_free must release.
    int n = ASN1_STRING_to_UTF8(&utf8, dado);
    if (n < 0) return {};
    std::string r(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return r;
}

// BN_bn2hex writes whole bytes, so a serial 0xA1B comes out as "0A1B"; normalizarSerie reduces it
// to "A1B", the form used for comparison.
std::string serieHex(X509* cert) {
    BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert), nullptr);
    if (bn == nullptr) return {};
    char* hex = BN_bn2hex(bn);
    std::string r = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return Certificado::normalizarSerie(r);
}

// A file that cannot be read gives an empty vector, which abrir then reports as naoPkcs12.
std::vector<unsigned char> lerArquivo(const std::filesystem::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// senhaInvalida also covers a file that decodes but yields no certificate or no private key.
enum class Abertura { ok, naoPkcs12, senhaInvalida };

}  // namespace

void carregarProvedorLegado() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        // Loading "legacy" explicitly would hide "default", so both are loaded.
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_load(nullptr, "legacy");
        ERR_clear_error();
    });
}

// For example "00:a1-0F" becomes "00A10F" and then "A10F". All zeros give "0", while text without
// hexadecimal digits stays empty, which abrirDaPasta takes as a missing serial.
std::string Certificado::normalizarSerie(std::string_view texto) {
    std::string r;
    for (char c : texto)
        if (std::isxdigit(static_cast<unsigned char>(c))) r += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    size_t zeros = r.find_first_not_of('0');
    return zeros == std::string::npos ? (r.empty() ? r : "0") : r.substr(zeros);
}

// The OpenSSL free functions accept null, so an object abandoned halfway through abrirArquivo is
// destroyed correctly too.
Certificado::~Certificado() {
    X509_free(cert_);
    EVP_PKEY_free(chave_);
    sk_X509_pop_free(cadeia_, X509_free);
}

std::string Certificado::validadeTexto() const {
    std::time_t t = std::chrono::system_clock::to_time_t(validade_);
    std::tm tm{};
    // Broken down in UTC, matching the timegm conversion in abrirArquivo, so the local time zone
    // cannot shift the day.
    gmtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
    return buf;
}

void Certificado::verificarValidade() const {
    if (expirado()) throw ErroFiscal("Data de Validade do Certificado já expirou: " + validadeTexto());
}

namespace {

Abertura abrir(const std::vector<unsigned char>& dados, std::string_view pin, X509** cert, EVP_PKEY** chave,
               STACK_OF(X509)** cadeia) {
    // d2i_PKCS12 advances the pointer it receives, hence a separate variable.
    const unsigned char* p = dados.data();
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(dados.size()));
    if (p12 == nullptr) {
        ERR_clear_error();
        return Abertura::naoPkcs12;
    }
    std::string senha(pin);
    Abertura r = Abertura::ok;
    if (!PKCS12_verify_mac(p12, senha.c_str(), static_cast<int>(senha.size())) ||
        !PKCS12_parse(p12, senha.c_str(), chave, cert, cadeia) || *cert == nullptr || *chave == nullptr) {
        // The outputs are released and set back to null, because the caller's Certificado holds
        // the same pointers and its destructor would otherwise free them again.
        r = Abertura::senhaInvalida;
        X509_free(*cert);
        EVP_PKEY_free(*chave);
        sk_X509_pop_free(*cadeia, X509_free);
        *cert = nullptr;
        *chave = nullptr;
        *cadeia = nullptr;
    }
    // Wipes the local copy of the PIN before its memory is given back.
    OPENSSL_cleanse(senha.data(), senha.size());
    PKCS12_free(p12);
    ERR_clear_error();
    return r;
}

}  // namespace

std::string cnpjDoCertificado(X509* cert) {
    if (!cert) return {};
    std::string cnpj = cnpjDoOtherName(cert);
    if (!cnpj.empty()) return cnpj;
    const std::string cn = lerNomeComum(cert);
    // The last colon counts, as the name itself may contain others: "EMPRESA:12345678000195" gives
    // "12345678000195". Exactly 14 characters are required here, so an 11-digit number after the
    // colon gives an empty result.
    const auto doisPontos = cn.rfind(':');
    if (doisPontos == std::string::npos) return {};
    std::string caracteres = fiscal::SomenteAlfanumericos(cn.substr(doisPontos + 1));
    return caracteres.size() == 14 ? caracteres : std::string();
}

std::shared_ptr<Certificado> Certificado::abrirArquivo(const std::filesystem::path& arquivo, std::string_view pin) {
    carregarProvedorLegado();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(arquivo, ec))
        throw ErroFiscal("Arquivo do Certificado Digital não encontrado: " + arquivo.string());
    // The constructor is private, so make_shared cannot be used. The object exists before abrir
    // fills it, so any later throw releases the OpenSSL handles through the destructor.
    std::shared_ptr<Certificado> c(new Certificado());
    switch (abrir(lerArquivo(arquivo), pin, &c->cert_, &c->chave_, &c->cadeia_)) {
        case Abertura::naoPkcs12:
            throw ErroFiscal("Arquivo do Certificado Digital inválido (não é PKCS#12): " + arquivo.string());
        case Abertura::senhaInvalida:
            throw ErroFiscal("Senha (PIN) do Certificado Digital inválida: " + arquivo.filename().string());
        case Abertura::ok:
            break;
    }
    c->arquivo_ = arquivo;
    c->serie_ = serieHex(c->cert_);
    c->cn_ = lerNomeComum(c->cert_);
    c->cnpj_ = cnpjDoCertificado(c->cert_);
    std::tm tm{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(c->cert_), &tm) != 1)
        throw ErroFiscal("Data de Validade do Certificado Digital ilegível: " + arquivo.filename().string());
    c->validade_ = std::chrono::system_clock::from_time_t(timegm(&tm));
    return c;
}

std::shared_ptr<Certificado> Certificado::abrirDaPasta(const std::filesystem::path& pasta, std::string_view numeroSerie,
                                                       std::string_view pin) {
    carregarProvedorLegado();
    const std::string procurada = normalizarSerie(numeroSerie);
    if (procurada.empty()) throw ErroFiscal("Número de Série do Certificado Digital não informado");
    std::error_code ec;
    if (!std::filesystem::is_directory(pasta, ec))
        throw ErroFiscal("Pasta de Certificados Digitais não encontrada: " + pasta.string());

    std::vector<std::filesystem::path> arquivos;
    // A folder that cannot be opened yields no entries here and ends in the not found error below.
    for (const auto& e : std::filesystem::directory_iterator(pasta, ec)) {
        std::string ext = e.path().extension().string();
        for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (e.is_regular_file() && (ext == ".pfx" || ext == ".p12")) arquivos.push_back(e.path());
    }
    // Directory order is unspecified; sorting makes the files named in the error messages
    // predictable.
    std::sort(arquivos.begin(), arquivos.end());

    std::shared_ptr<Certificado> achado;
    std::string senhaRecusada;
    for (const auto& arquivo : arquivos) {
        std::shared_ptr<Certificado> c;
        try {
            c = abrirArquivo(arquivo, pin);
        } catch (const ErroFiscal& e) {
            // Depends on the wording in abrirArquivo: its PIN error must keep starting with
            // "Senha", and no other error it raises may. The last refused file is remembered.
            if (std::string(e.what()).starts_with("Senha")) senhaRecusada = arquivo.filename().string();
            continue;  // files of other companies or damaged files do not stop the search
        }
        if (c->numeroSerie() != procurada) continue;
        // The search goes on after a match so that a second file with the same serial is reported
        // instead of one being picked silently.
        if (achado)
            throw ErroFiscal("Mais de um Certificado Digital com o Número de Série " + procurada + ": " +
                             achado->arquivo().filename().string() + ", " + arquivo.filename().string());
        achado = c;
    }
    if (achado) return achado;
    // The serial of a refused file was never read, so it may be the one wanted; the message
    // therefore names both possibilities.
    if (!senhaRecusada.empty())
        throw ErroFiscal("Certificado Digital de Número de Série " + procurada +
                         " não encontrado ou Senha (PIN) inválida (" + senhaRecusada + ")");
    throw ErroFiscal("Certificado Digital de Número de Série " + procurada + " não encontrado em " + pasta.string());
}

}  // namespace tkavlo::fiscal::exchange
