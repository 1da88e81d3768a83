#include "fiscal/exchange/Transporte.h"

#include <httplib.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <chrono>
#include <optional>

#include "fiscal/exchange/DestinoHttps.h"
#include "fiscal/exchange/SigpipeRetido.h"

namespace tkavlo::fiscal::exchange {

namespace {

using Relogio = std::chrono::steady_clock;

// When the last TLS record came in or went out. The client reports a read that waited out its
// time-out and a connection the server closed alike (Error::Read), and a stalled handshake as
// any handshake failure: only a link silent for the whole time-out was a time-out.
struct Atividade {
    Relogio::time_point ultima = Relogio::now();
};

void registrarAtividade(int escrita, int, int, const void*, size_t, SSL* ssl, void* atividade) {
    // The client's own close_notify, written once the exchange has already failed, is no sign
    // of life from the link.
    if (escrita && (SSL_get_shutdown(ssl) & SSL_SENT_SHUTDOWN)) return;
    static_cast<Atividade*>(atividade)->ultima = Relogio::now();
}

// Client certificate, key and chain, the TLS versions, and the record watch.
bool prepararTls(SSL_CTX* ctx, const Certificado& cert, bool somenteTls12, Atividade* atividade) {
    if (SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_max_proto_version(ctx, somenteTls12 ? TLS1_2_VERSION : 0) != 1)
        return false;
    if (SSL_CTX_use_certificate(ctx, cert.x509()) != 1 || SSL_CTX_use_PrivateKey(ctx, cert.chavePrivada()) != 1)
        return false;
    if (STACK_OF(X509)* cadeia = cert.cadeia())
        for (int i = 0; i < sk_X509_num(cadeia); ++i) {
            X509* c = sk_X509_value(cadeia, i);
            X509_up_ref(c);
            if (SSL_CTX_add_extra_chain_cert(ctx, c) != 1) X509_free(c);
        }
    SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
    SSL_CTX_set_msg_callback(ctx, registrarAtividade);
    SSL_CTX_set_msg_callback_arg(ctx, atividade);
    return true;
}

void configurarCliente(httplib::SSLClient& cliente, const ConfigTransporte& config) {
    // The client also puts the read and write limits on the socket (SO_RCVTIMEO, SO_SNDTIMEO):
    // a link that dies halfway through a TLS record ends the blocking read as well.
    const std::chrono::milliseconds limite(config.timeoutMs);
    cliente.set_connection_timeout(limite);
    cliente.set_read_timeout(limite);
    cliente.set_write_timeout(limite);
    cliente.set_tcp_nodelay(true);  // the request goes out in several records
    cliente.set_keep_alive(false);
    cliente.set_follow_location(false);
    cliente.set_url_encode(false);  // the configured path is sent as written
    cliente.set_decompress(false);
    cliente.enable_server_certificate_verification(true);
    if (!config.caBundle.empty()) cliente.set_ca_cert_path(config.caBundle.string());
}

httplib::Request pedido(const std::string& caminho, const std::string& soapAction, const std::string& envelope) {
    httplib::Request req;
    req.method = "POST";
    req.path = caminho;
    req.headers.emplace("Content-Type", "application/soap+xml; charset=utf-8");
    if (!soapAction.empty()) req.headers.emplace("SOAPAction", "\"" + soapAction + "\"");
    req.headers.emplace("Accept-Encoding", "identity");
    req.body = envelope;
    return req;
}

std::string descricao(httplib::Error erro, bool tempoEsgotado, long timeoutMs, long verificacao) {
    using E = httplib::Error;
    if (tempoEsgotado) return "Nenhum dado trocado com o servidor em " + std::to_string(timeoutMs) + " ms";
    switch (erro) {
    case E::Connection:
        return "Não foi possível conectar ao servidor";
    case E::ConnectionTimeout:
        return "O servidor não aceitou a conexão em " + std::to_string(timeoutMs) + " ms";
    case E::Read:
        return "A conexão terminou antes da resposta completa";
    case E::Write:
        return "A conexão terminou durante o envio";
    case E::SSLConnection:
        return "Falha na negociação TLS";
    case E::SSLLoadingCerts:
        return "Não foi possível carregar as autoridades certificadoras";
    case E::SSLServerVerification:
        return verificacao != X509_V_OK
                   ? std::string("Certificado do servidor recusado: ") + X509_verify_cert_error_string(verificacao)
                   : "O nome do servidor não confere com o seu certificado";
    default:
        return "Falha do cliente HTTP (" + httplib::to_string(erro) + ")";
    }
}

// Keeps the answer's body up to `limite` bytes; one byte more aborts the transfer.
httplib::ContentReceiverWithProgress receptor(std::string& corpo, size_t limite, bool& excedeu) {
    return [&corpo, limite, &excedeu](const char* dados, size_t n, uint64_t, uint64_t) {
        if (corpo.size() + n > limite) {
            excedeu = true;
            return false;
        }
        corpo.append(dados, n);
        return true;
    };
}

RespostaHttp falhaAntesDeEnviar(httplib::Error erro, std::string texto) {
    RespostaHttp r;
    r.erroInterno = static_cast<int>(erro);
    r.erro = std::move(texto);
    return r;
}

}  // namespace

Transporte::Transporte(ConfigTransporte config) : config_(std::move(config)) {}
Transporte::~Transporte() = default;

RespostaHttp Transporte::post(const std::string& url, const std::string& soapAction, const std::string& envelope) {
    std::lock_guard<std::mutex> guarda(trava_);
    if (!config_.certificado) return falhaAntesDeEnviar(httplib::Error::SSLLoadingCerts, "Certificado Digital não informado");
    const std::optional<DestinoHttps> destino = destinoHttps(url);
    if (!destino) return falhaAntesDeEnviar(httplib::Error::Unknown, "Endereço do webservice não é https: " + url);

    ERR_clear_error();  // the failure's text carries this send's OpenSSL errors only
    Atividade atividade;  // outlives the client, whose closing still writes a record
    httplib::SSLClient cliente(destino->host, destino->porta);
    if (!cliente.is_valid() || !prepararTls(cliente.ssl_context(), *config_.certificado, config_.somenteTls12, &atividade))
        return falhaAntesDeEnviar(httplib::Error::SSLLoadingCerts,
                                  "Certificado Digital recusado pelo OpenSSL: " + errosOpenSSL());
    configurarCliente(cliente, config_);

    RespostaHttp r;
    bool excedeu = false;
    httplib::Request req = pedido(destino->caminho, soapAction, envelope);
    req.content_receiver = receptor(r.corpo, config_.tamanhoMaximoResposta, excedeu);
    httplib::Response res;
    httplib::Error erro = httplib::Error::Success;
    {
        SigpipeRetido semSigpipe;
        atividade.ultima = Relogio::now();
        cliente.send(req, res, erro);
    }
    r.statusHttp = res.status > 0 ? res.status : 0;
    r.erroInterno = static_cast<int>(erro);
    r.ok = erro == httplib::Error::Success && r.statusHttp >= 200 && r.statusHttp <= 202;
    if (erro == httplib::Error::Success) {
        if (!r.ok) r.erro = "Código HTTP fora do intervalo 200-202";
        return r;
    }
    r.tempoEsgotado = erro != httplib::Error::Connection && erro != httplib::Error::ConnectionTimeout &&
                      Relogio::now() - atividade.ultima >= std::chrono::milliseconds(config_.timeoutMs);
    if (excedeu) {
        r.erro = "Resposta do webservice excede " + std::to_string(config_.tamanhoMaximoResposta) + " bytes";
    } else {
        r.erro = descricao(erro, r.tempoEsgotado, config_.timeoutMs, cliente.get_openssl_verify_result());
        if (const std::string openssl = errosOpenSSL(); !openssl.empty()) r.erro += " (" + openssl + ")";
    }
    return r;
}

FalhaTransporte falhaDoTransporte(const RespostaHttp& r) {
    using E = httplib::Error;
    const auto erro = static_cast<E>(r.erroInterno);
    if (erro == E::Success) return FalhaTransporte::Http;
    if (erro == E::Connection || erro == E::ConnectionTimeout) return FalhaTransporte::SemConexao;
    if (r.tempoEsgotado) return FalhaTransporte::TempoEsgotado;
    if (erro == E::SSLConnection || erro == E::SSLLoadingCerts || erro == E::SSLServerVerification)
        return FalhaTransporte::Certificado;
    return FalhaTransporte::Interrompida;
}

std::string Transporte::textoErro(const RespostaHttp& r, const std::string& url) {
    return "Erro Interno: " + std::to_string(r.erroInterno) + "\nErro HTTP: " + std::to_string(r.statusHttp) +
           "\nURL: " + url + "\n" + r.erro + "\n" + r.corpo;
}

}  // namespace tkavlo::fiscal::exchange
