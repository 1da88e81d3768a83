#include "fiscal/exchange/Transporte.h"

#include <curl/curl.h>
#include <openssl/ssl.h>


namespace tkavlo::fiscal::exchange {

namespace {

struct Recepcao {
    std::string* corpo;
    size_t limite;
    bool excedeu = false;
};

size_t receber(char* dados, size_t tamanho, size_t n, void* destino) {
    auto* r = static_cast<Recepcao*>(destino);
    size_t total = tamanho * n;
    if (r->corpo->size() + total > r->limite) {
        r->excedeu = true;
        return 0;  // aborts the transfer
    }
    r->corpo->append(dados, total);
    return total;
}

CURLcode configurarSsl(CURL*, void* sslctx, void* parametro) {
    auto* cert = static_cast<const Certificado*>(parametro);
    auto* ctx = static_cast<SSL_CTX*>(sslctx);
    if (SSL_CTX_use_certificate(ctx, cert->x509()) != 1 || SSL_CTX_use_PrivateKey(ctx, cert->chavePrivada()) != 1)
        return CURLE_SSL_CERTPROBLEM;
    if (STACK_OF(X509)* cadeia = cert->cadeia())
        for (int i = 0; i < sk_X509_num(cadeia); ++i) {
            X509* c = sk_X509_value(cadeia, i);
            X509_up_ref(c);
            if (SSL_CTX_add_extra_chain_cert(ctx, c) != 1) X509_free(c);
        }
    return CURLE_OK;
}

void iniciarCurl() {
    static std::once_flag uma;
    std::call_once(uma, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Transporte::Transporte(ConfigTransporte config) : config_(std::move(config)) { iniciarCurl(); }
Transporte::~Transporte() = default;

RespostaHttp Transporte::post(const std::string& url, const std::string& soapAction, const std::string& envelope) {
    std::lock_guard<std::mutex> guarda(trava_);
    RespostaHttp r;
    if (!config_.certificado) {
        r.erroInterno = CURLE_SSL_CERTPROBLEM;
        r.erro = "Certificado Digital não informado";
        return r;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        r.erroInterno = CURLE_FAILED_INIT;
        r.erro = "Falha ao iniciar o cliente HTTP";
        return r;
    }
    char erro[CURL_ERROR_SIZE] = {0};
    Recepcao recepcao{&r.corpo, config_.tamanhoMaximoResposta};
    curl_slist* cabecalhos = nullptr;
    cabecalhos = curl_slist_append(cabecalhos, "Content-Type: application/soap+xml; charset=utf-8");
    if (!soapAction.empty()) cabecalhos = curl_slist_append(cabecalhos, ("SOAPAction: \"" + soapAction + "\"").c_str());
    cabecalhos = curl_slist_append(cabecalhos, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(envelope.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, cabecalhos);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receber);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &recepcao);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, config_.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, config_.timeoutMs);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                     config_.somenteTls12 ? (static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2))
                                          : static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // The server is always verified, against the configured bundle or the system's.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!config_.caBundle.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, config_.caBundle.c_str());
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, configurarSsl);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<Certificado*>(config_.certificado.get()));
    curl_easy_setopt(curl, CURLOPT_SSL_SESSIONID_CACHE, 0L);

    CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.statusHttp);
    r.erroInterno = static_cast<int>(rc);
    if (rc != CURLE_OK) {
        r.erro = erro[0] ? erro : curl_easy_strerror(rc);
        if (recepcao.excedeu) r.erro = "Resposta do webservice excede " + std::to_string(recepcao.limite) + " bytes";
    }
    r.ok = rc == CURLE_OK && r.statusHttp >= 200 && r.statusHttp <= 202;
    if (rc == CURLE_OK && !r.ok) r.erro = "Código HTTP fora do intervalo 200-202";
    curl_slist_free_all(cabecalhos);
    curl_easy_cleanup(curl);
    return r;
}

FalhaTransporte falhaDoTransporte(const RespostaHttp& r) {
    switch (static_cast<CURLcode>(r.erroInterno)) {
    case CURLE_OK:
        return FalhaTransporte::Http;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return FalhaTransporte::SemConexao;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return FalhaTransporte::Certificado;
    case CURLE_OPERATION_TIMEDOUT:
        return FalhaTransporte::TempoEsgotado;
    default:
        return FalhaTransporte::Interrompida;
    }
}

std::string Transporte::textoErro(const RespostaHttp& r, const std::string& url) {
    return "Erro Interno: " + std::to_string(r.erroInterno) + "\nErro HTTP: " + std::to_string(r.statusHttp) +
           "\nURL: " + url + "\n" + r.erro + "\n" + r.corpo;
}

}  // namespace tkavlo::fiscal::exchange
