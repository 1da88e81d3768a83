// The HTTPS transport against servers in this process: the request as it leaves, the answers it
// keeps or refuses, and the kind of each failure.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "KitTeste.h"
#include "fiscal/exchange/DestinoHttps.h"
#include "fiscal/exchange/Transporte.h"

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;
using namespace std::chrono_literals;

namespace {

constexpr long kTempoLimiteMs = 800;
const std::string kTipoSoap = "application/soap+xml; charset=utf-8";

// What a request looked like on arrival.
struct Chegada {
    std::string metodo, caminho, corpo;
    httplib::Headers cabecalhos;
    int versaoTls = 0;
    bool sessaoRetomada = false;
    int portaCliente = 0;
};

// An HTTPS server on loopback that demands a client certificate of the test CA and answers
// every POST with `tratador`. Its threads keep SIGPIPE blocked: a SIGPIPE that ends the
// process comes from the client under test.
class Servidor {
public:
    using Tratador = std::function<void(const httplib::Request&, httplib::Response&)>;
    // `recusarSemLer`: every request gets 413 and the connection closes, the body left unread.
    explicit Servidor(Tratador tratador, const std::string& endereco = "127.0.0.1",
                      const std::function<void(SSL_CTX*)>& ajustarTls = {}, bool recusarSemLer = false)
        : servidor_((certificados().pasta / "servidor.pem").c_str(), (certificados().pasta / "servidor.key").c_str(),
                    (certificados().pasta / "ca.pem").c_str()),
          endereco_(endereco) {
        if (ajustarTls) ajustarTls(servidor_.ssl_context());
        if (recusarSemLer)
            servidor_.Post(".*", [](const httplib::Request&, httplib::Response& res, const httplib::ContentReader&) {
                res.status = 413;
                res.set_header("Connection", "close");
            });
        servidor_.Post(".*", [this, tratador](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> g(trava_);
                chegadas_.push_back({req.method, req.target, req.body, req.headers, SSL_version(req.ssl),
                                     SSL_session_reused(const_cast<SSL*>(req.ssl)) == 1, req.remote_port});
            }
            tratador(req, res);
        });
        // httplib's server ignores SIGPIPE for the whole process; the till has no server.
        std::signal(SIGPIPE, SIG_DFL);
        porta_ = servidor_.bind_to_any_port(endereco_);
        linha_ = std::thread([this] {
            sigset_t s;
            sigemptyset(&s);
            sigaddset(&s, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &s, nullptr);  // inherited by the worker threads
            servidor_.listen_after_bind();
        });
        while (!servidor_.is_running()) std::this_thread::sleep_for(5ms);
    }
    ~Servidor() {
        servidor_.stop();
        linha_.join();
    }
    std::string url(const std::string& caminho = "/ws") const {
        return "https://" + endereco_ + ":" + std::to_string(porta_) + caminho;
    }
    std::vector<Chegada> chegadas() const {
        std::lock_guard<std::mutex> g(trava_);
        return chegadas_;
    }

private:
    httplib::SSLServer servidor_;
    std::string endereco_;
    int porta_ = 0;
    std::thread linha_;
    mutable std::mutex trava_;
    std::vector<Chegada> chegadas_;
};

// A port that accepts the TCP connection (the kernel does) and never says a word.
class PortaMuda {
public:
    PortaMuda() {
        sock_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(sock_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(sock_, 4) != 0 ||
            getsockname(sock_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            ADD_FAILURE() << "porta muda";
        porta_ = ntohs(a.sin_port);
    }
    ~PortaMuda() { close(sock_); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(porta_) + "/ws"; }

private:
    int sock_ = -1;
    int porta_ = 0;
};

// A TLS server that reads the first part of the request, then sends the first bytes of a record
// and nothing more: the client is left in the middle of a record.
class RegistroPelaMetade {
public:
    RegistroPelaMetade() {
        escuta_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(escuta_, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(escuta_, 4) != 0 ||
            getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            ADD_FAILURE() << "porta";
        porta_ = ntohs(a.sin_port);
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_chain_file(ctx_, (certificados().pasta / "servidor.pem").c_str());
        SSL_CTX_use_PrivateKey_file(ctx_, (certificados().pasta / "servidor.key").c_str(), SSL_FILETYPE_PEM);
        linha_ = std::thread([this] { atender(); });
    }
    ~RegistroPelaMetade() {
        shutdown(escuta_, SHUT_RDWR);
        if (conexao_ >= 0) shutdown(conexao_, SHUT_RDWR);  // wakes a client still waiting
        linha_.join();
        close(escuta_);
        if (conexao_ >= 0) close(conexao_);
        SSL_CTX_free(ctx_);
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(porta_) + "/ws"; }

private:
    void atender() {
        const int c = accept(escuta_, nullptr, nullptr);
        if (c < 0) return;
        conexao_ = c;
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, c);
        char pedido[4096];
        if (SSL_accept(ssl) == 1 && SSL_read(ssl, pedido, sizeof pedido) > 0) {
            const unsigned char metade[] = {0x17, 0x03, 0x03, 0x00, 0x40, 0x01, 0x02, 0x03};
            [[maybe_unused]] const auto escritos = write(c, metade, sizeof metade);
            char resto[4096];
            while (read(c, resto, sizeof resto) > 0) {
            }
        }
        SSL_free(ssl);
    }

    int escuta_ = -1;
    std::atomic<int> conexao_ = -1;
    int porta_ = 0;
    SSL_CTX* ctx_ = nullptr;
    std::thread linha_;
};

ConfigTransporte configuracao() {
    static const auto cert = Certificado::abrirDaPasta(certificados().pasta, certificados().serie, certificados().pin);
    ConfigTransporte c;
    c.certificado = cert;
    c.caBundle = certificados().pasta / "ca.pem";
    c.timeoutMs = kTempoLimiteMs;
    return c;
}

void responder(httplib::Response& res, int status, const std::string& corpo) {
    res.status = status;
    res.set_content(corpo, kTipoSoap);
}

// An answer of `partes` parts of `corpo`, one every `intervalo`; `cortar`: the connection
// closes before the last part.
Servidor::Tratador emPartes(std::string corpo, int partes, std::chrono::milliseconds intervalo, bool cortar) {
    return [corpo = std::move(corpo), partes, intervalo, cortar](const httplib::Request&, httplib::Response& res) {
        const size_t parte = corpo.size() / partes;
        res.set_content_provider(corpo.size(), kTipoSoap, [=](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0) std::this_thread::sleep_for(intervalo);
            if (cortar && offset + parte >= corpo.size()) return false;
            const size_t n = offset + 2 * parte > corpo.size() ? corpo.size() - offset : parte;
            return sink.write(corpo.data() + offset, n);
        });
    };
}

}  // namespace

TEST(DestinoHttps, SoHttpsComHostEPortaValida) {
    const struct {
        std::string url;
        bool valido;
        std::string host;
        int porta;
        std::string caminho;
    } casos[] = {
        {"https://nfce.sefaz.rs.gov.br/ws/NfeAutorizacao/NFeAutorizacao4.asmx", true, "nfce.sefaz.rs.gov.br", 443,
         "/ws/NfeAutorizacao/NFeAutorizacao4.asmx"},
        {"HTTPS://Host:8443/ws?wsdl=1&x=a+b#parte", true, "Host", 8443, "/ws?wsdl=1&x=a+b"},
        {"https://host", true, "host", 443, "/"},
        {"https://host?x=1", true, "host", 443, "/?x=1"},
        {"https://host:/ws", true, "host", 443, "/ws"},
        {"https://[::1]:9443/ws", true, "::1", 9443, "/ws"},
        {"http://host/ws", false, "", 0, ""},
        {"ftp://host/ws", false, "", 0, ""},
        {"host/ws", false, "", 0, ""},
        {"https:///ws", false, "", 0, ""},
        {"https://:443/ws", false, "", 0, ""},
        {"https://usuario:senha@host/ws", false, "", 0, ""},
        {"https://host:0/ws", false, "", 0, ""},
        {"https://host:65536/ws", false, "", 0, ""},
        {"https://host:44x/ws", false, "", 0, ""},
        {"https://[::1/ws", false, "", 0, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        const auto d = destinoHttps(c.url);
        ASSERT_EQ(d.has_value(), c.valido);
        if (!d) continue;
        EXPECT_EQ(d->host, c.host);
        EXPECT_EQ(d->porta, c.porta);
        EXPECT_EQ(d->caminho, c.caminho);
    }
}

TEST(Transporte, PedidoSaiComoSoapEmConexaoPropria) {
    Servidor servidor([](const httplib::Request&, httplib::Response& res) { responder(res, 200, "<ok/>"); });
    Transporte t(configuracao());
    const std::string envelope = "<soap12:Envelope>" + std::string(300 * 1024, 'x') + "</soap12:Envelope>";
    const RespostaHttp r = t.post(servidor.url("/ws/NFeAutorizacao4.asmx?op=1#fim"), "http://sefaz/nfeAutorizacaoLote", envelope);
    EXPECT_TRUE(r.ok) << r.erro;
    EXPECT_EQ(r.statusHttp, 200);
    EXPECT_EQ(r.corpo, "<ok/>");
    EXPECT_EQ(r.erroInterno, 0);
    EXPECT_TRUE(t.post(servidor.url(), "", "<e/>").ok);

    const std::vector<Chegada> chegadas = servidor.chegadas();
    ASSERT_EQ(chegadas.size(), 2u);
    const Chegada& a = chegadas[0];
    EXPECT_EQ(a.metodo, "POST");
    EXPECT_EQ(a.caminho, "/ws/NFeAutorizacao4.asmx?op=1");
    EXPECT_EQ(a.corpo, envelope);
    const auto cabecalho = [&a](const std::string& nome) {
        const auto i = a.cabecalhos.find(nome);
        return i == a.cabecalhos.end() ? std::string("(nenhum)") : i->second;
    };
    EXPECT_EQ(cabecalho("Content-Type"), kTipoSoap);
    EXPECT_EQ(cabecalho("SOAPAction"), "\"http://sefaz/nfeAutorizacaoLote\"");
    EXPECT_EQ(a.cabecalhos.count("Expect"), 0u);
    EXPECT_EQ(chegadas[1].cabecalhos.count("SOAPAction"), 0u);
    // A connection, and a TLS session, for each post.
    EXPECT_NE(chegadas[1].portaCliente, a.portaCliente);
    EXPECT_FALSE(chegadas[1].sessaoRetomada);
}

TEST(Transporte, VersaoTlsSegueAConfiguracao) {
    Servidor servidor([](const httplib::Request&, httplib::Response& res) { responder(res, 200, "<ok/>"); });
    Servidor so13([](const httplib::Request&, httplib::Response& res) { responder(res, 200, "<ok/>"); },
                  "127.0.0.1", [](SSL_CTX* ctx) { SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION); });
    ConfigTransporte c = configuracao();
    c.somenteTls12 = true;
    EXPECT_TRUE(Transporte(c).post(servidor.url(), "", "<e/>").ok);
    const RespostaHttp recusada = Transporte(c).post(so13.url(), "", "<e/>");
    EXPECT_FALSE(recusada.ok);
    EXPECT_EQ(falhaDoTransporte(recusada), FalhaTransporte::Certificado) << recusada.erro;
    c.somenteTls12 = false;
    EXPECT_TRUE(Transporte(c).post(servidor.url(), "", "<e/>").ok);
    EXPECT_TRUE(Transporte(c).post(so13.url(), "", "<e/>").ok);

    const std::vector<Chegada> chegadas = servidor.chegadas();
    ASSERT_EQ(chegadas.size(), 2u);
    EXPECT_EQ(chegadas[0].versaoTls, TLS1_2_VERSION);
    EXPECT_EQ(chegadas[1].versaoTls, TLS1_3_VERSION);
    EXPECT_EQ(so13.chegadas().size(), 1u);
}

TEST(Transporte, SoHttp200a202EOkEOCorpoFicaSempre) {
    const struct {
        int status;
        bool ok;
    } casos[] = {{200, true}, {201, true}, {202, true}, {203, false}, {204, false}, {404, false}, {500, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status);
        const std::string corpo = c.status == 204 ? "" : "<resposta status=\"" + std::to_string(c.status) + "\"/>";
        Servidor servidor([&](const httplib::Request&, httplib::Response& res) { responder(res, c.status, corpo); });
        const RespostaHttp r = Transporte(configuracao()).post(servidor.url(), "acao", "<e/>");
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.statusHttp, c.status);
        EXPECT_EQ(r.erroInterno, 0);
        EXPECT_EQ(r.corpo, corpo);
        if (!c.ok) {
            EXPECT_EQ(r.erro, "Código HTTP fora do intervalo 200-202");
            EXPECT_EQ(falhaDoTransporte(r), FalhaTransporte::Http);
        }
    }
}

TEST(Transporte, RespostaAcimaDoLimiteInterrompe) {
    ConfigTransporte c = configuracao();
    c.tamanhoMaximoResposta = 64 * 1024;
    for (const size_t tamanho : {c.tamanhoMaximoResposta, c.tamanhoMaximoResposta + 1}) {
        SCOPED_TRACE(tamanho);
        Servidor servidor([&](const httplib::Request&, httplib::Response& res) { responder(res, 200, std::string(tamanho, 'r')); });
        const RespostaHttp r = Transporte(c).post(servidor.url(), "", "<e/>");
        if (tamanho <= c.tamanhoMaximoResposta) {
            EXPECT_TRUE(r.ok) << r.erro;
            EXPECT_EQ(r.corpo.size(), tamanho);
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.erro, "Resposta do webservice excede 65536 bytes");
            EXPECT_LE(r.corpo.size(), c.tamanhoMaximoResposta);
            EXPECT_EQ(falhaDoTransporte(r), FalhaTransporte::Interrompida);
        }
    }
}

TEST(Transporte, EnderecoQueNaoEHttpsNaoEnviaNada) {
    Servidor servidor([](const httplib::Request&, httplib::Response& res) { responder(res, 200, "<ok/>"); });
    std::string porta = servidor.url().substr(std::string("https://127.0.0.1:").size());
    porta = porta.substr(0, porta.find('/'));
    for (const std::string& url : {"http://127.0.0.1:" + porta + "/ws", "ftp://127.0.0.1:" + porta + "/ws",
                                  "https://:" + porta + "/ws", "127.0.0.1:" + porta + "/ws"}) {
        SCOPED_TRACE(url);
        const RespostaHttp r = Transporte(configuracao()).post(url, "", "<e/>");
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.erroInterno, 0);
        EXPECT_NE(Transporte::textoErro(r, url).find(url), std::string::npos);
    }
    EXPECT_TRUE(servidor.chegadas().empty());
}

// Each failure keeps its kind: what the till does next (contingency, or a query first)
// depends on it.
TEST(Transporte, FalhasTemOTipoDoQueAconteceu) {
    const std::string resposta(64 * 1024, 'r');
    const auto parado = [](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kTempoLimiteMs));
        responder(res, 200, "<tarde/>");
    };
    // The client reports a stall and a closed connection alike (Error::Read): the transport
    // tells them apart.
    using E = httplib::Error;
    const struct {
        std::string nome;
        Servidor::Tratador tratador;
        std::string endereco;
        bool outraAc;
        E erro;
        bool tempoEsgotado;
        FalhaTransporte tipo;
    } casos[] = {
        {"servidor parado além do tempo limite", parado, "127.0.0.1", false, E::Read, true, FalhaTransporte::TempoEsgotado},
        {"conexão cortada no meio da resposta", emPartes(resposta, 2, 0ms, true), "127.0.0.1", false, E::Read, false,
         FalhaTransporte::Interrompida},
        // Parts come more often than the time-out, the whole lasting more: a break, not a time-out.
        {"resposta lenta cortada depois do tempo limite",
         emPartes(resposta, 8, std::chrono::milliseconds(kTempoLimiteMs / 4), true), "127.0.0.1", false, E::Read, false,
         FalhaTransporte::Interrompida},
        {"nome do servidor fora do certificado", parado, "127.0.0.2", false, E::SSLServerVerification, false,
         FalhaTransporte::Certificado},
        {"servidor de uma AC não configurada", parado, "127.0.0.1", true, E::SSLServerVerification, false,
         FalhaTransporte::Certificado},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Servidor servidor(c.tratador, c.endereco);
        ConfigTransporte config = configuracao();
        if (c.outraAc) config.caBundle = certificados().pasta / "servidor.pem";
        const RespostaHttp r = Transporte(config).post(servidor.url(), "", "<e/>");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.erroInterno, static_cast<int>(c.erro)) << r.erro;
        EXPECT_EQ(r.tempoEsgotado, c.tempoEsgotado) << r.erro;
        EXPECT_EQ(falhaDoTransporte(r), c.tipo) << r.erro;
        if (c.tipo == FalhaTransporte::Certificado) {
            EXPECT_TRUE(servidor.chegadas().empty());  // nothing sent
        }
    }

    // An answer whose parts keep coming within the time-out is not cut.
    Servidor lento(emPartes(resposta, 8, std::chrono::milliseconds(kTempoLimiteMs / 4), false));
    const RespostaHttp r = Transporte(configuracao()).post(lento.url(), "", "<e/>");
    EXPECT_TRUE(r.ok) << r.erro;
    EXPECT_EQ(r.corpo, resposta);
}

TEST(Transporte, SemServidorOuSemHandshake) {
    // Port 1 on loopback refuses the connection.
    RespostaHttp r = Transporte(configuracao()).post("https://127.0.0.1:1/ws", "", "<e/>");
    EXPECT_EQ(r.erroInterno, static_cast<int>(httplib::Error::Connection));
    EXPECT_EQ(falhaDoTransporte(r), FalhaTransporte::SemConexao) << r.erro;

    // Connected, but the handshake never answered.
    PortaMuda muda;
    r = Transporte(configuracao()).post(muda.url(), "", "<e/>");
    EXPECT_TRUE(r.tempoEsgotado) << r.erro;
    EXPECT_EQ(falhaDoTransporte(r), FalhaTransporte::TempoEsgotado) << r.erro;
}

// A link that dies halfway through a record still ends within the time-out (twice over).
TEST(Transporte, RegistroTlsPelaMetadeNaoPrendeParaSempre) {
    std::future<RespostaHttp> r;
    {
        RegistroPelaMetade servidor;
        r = std::async(std::launch::async, [&servidor] { return Transporte(configuracao()).post(servidor.url(), "", "<e/>"); });
        EXPECT_EQ(r.wait_for(std::chrono::milliseconds(10 * kTempoLimiteMs)), std::future_status::ready)
            << "o cliente continua esperando o resto do registro";
    }
    const RespostaHttp resposta = r.get();
    EXPECT_FALSE(resposta.ok);
    EXPECT_TRUE(resposta.tempoEsgotado) << resposta.erro;
    EXPECT_EQ(falhaDoTransporte(resposta), FalhaTransporte::TempoEsgotado) << resposta.erro;
}

// A server that refuses a large request and closes while it is still going out: the post
// fails, the process goes on.
TEST(Transporte, ServidorQueFechaDuranteOEnvioNaoDerrubaOProcesso) {
    Servidor servidor([](const httplib::Request&, httplib::Response& res) { responder(res, 200, "<ok/>"); },
                      "127.0.0.1", {}, true);
    const std::string grande(16 * 1024 * 1024, 'x');
    for (int i = 0; i < 3; ++i) {
        const RespostaHttp r = Transporte(configuracao()).post(servidor.url(), "", grande);
        EXPECT_FALSE(r.ok);
    }
}
