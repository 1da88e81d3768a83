// The web services against sefaz-sim over real TLS.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "KitTeste.h"
#include "NFeExemplo.h"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/WebServices.h"

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

// Reads the whole file in binary, so a comparison sees the exact bytes on disk. A file that cannot
// be opened gives an empty string and no exception, so a check on the content of an absent file
// fails as an ordinary mismatch.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// HTTPS server on loopback (the test CA's server certificate) that answers every POST with `corpo`.
class RespostaFixa {
public:
    // The port is bound before the thread starts, so `url()` is valid as soon as the constructor
    // returns. The handler and the thread both capture `this`, so the object has to stay at one
    // address for its whole life. `corpo_` is set before the server can run and is not changed
    // afterwards, which lets the server read it without a lock.
    explicit RespostaFixa(std::string corpo)
        : servidor_((certificados().pasta / "servidor.pem").c_str(), (certificados().pasta / "servidor.key").c_str()),
          corpo_(std::move(corpo)) {
        servidor_.Post(".*", [this](const httplib::Request&, httplib::Response& r) {
            r.set_content(corpo_, "application/soap+xml; charset=utf-8");
        });
        porta_ = servidor_.bind_to_any_port("127.0.0.1");
        linha_ = std::thread([this] { servidor_.listen_after_bind(); });
    }
    // `stop()` makes `listen_after_bind` return, and only then can the join finish. Without the
    // join, destroying a thread that is still joinable would end the whole test program.
    ~RespostaFixa() {
        servidor_.stop();
        linha_.join();
    }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(porta_) + "/ws"; }

private:
    httplib::SSLServer servidor_;
    std::string corpo_;
    int porta_ = 0;
    std::thread linha_;
};

// A consultation answer (retConsSitNFe) with the protocol of `chave` and the given events.
std::string respostaConsulta(int cStat, const std::string& chave, const std::string& digVal, const std::string& eventos) {
    // `cStat` is the situation of the document as a whole, while the protocol inside always says
    // 100 with number 143260000000077. A cancelled document therefore shows 101 outside and 100
    // inside, as in a real history. `digVal` has to equal the document's digest for the client to
    // attach the protocol, and `eventos` goes in as raw XML, empty for none.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
                       "<soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">"
                       "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                       "<verAplic>FIXA</verAplic><cStat>") + std::to_string(cStat) + "</cStat><xMotivo>Situacao " +
           std::to_string(cStat) + "</xMotivo><cUF>43</cUF><dhRecbto>2026-01-15T10:21:00-03:00</dhRecbto><chNFe>" + chave +
           "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>FIXA</verAplic><chNFe>" + chave +
           "</chNFe><dhRecbto>2026-01-15T10:20:40-03:00</dhRecbto><nProt>143260000000077</nProt><digVal>" + digVal +
           "</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>" + eventos +
           "</retConsSitNFe></nfeResultMsg></soap:Body></soap:Envelope>";
}

// Builds one registered event: the request and, after it, the answer with status 135. `nProt` is
// the event's own protocol, distinct from the authorisation's. The sequence number is fixed at 1,
// so two events of one type for one key differ only in `nProt`.
std::string evento(const std::string& chave, const std::string& tpEvento, const std::string& nProt) {
    return "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID" + tpEvento + chave +
           "01\"><cOrgao>43</cOrgao><tpAmb>2</tpAmb><CNPJ>11222333000181</CNPJ><chNFe>" + chave +
           "</chNFe><tpEvento>" + tpEvento + "</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></evento>"
           "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
           "<chNFe>" + chave + "</chNFe><tpEvento>" + tpEvento + "</tpEvento><dhRegEvento>2026-01-16T09:00:00-03:00"
           "</dhRegEvento><nProt>" + nProt + "</nProt></infEvento></retEvento></procEventoNFe>";
}

// Signs `xml` again with xmlsec1 (the reference implementation's command line), its Reference
// pointing at `uri` instead of the infNFe: a valid signature over the wrong thing.
std::string assinarComReferencia(const std::string& xml, const std::string& uri, const fs::path& pasta) {
    // `xml` must already be signed, because the existing signature serves as the template. The
    // reference is swapped first and the computed values are emptied after it, so that xmlsec1
    // fills them in for the new target.
    std::string t = xml;
    const size_t u = t.find("URI=\"");
    // The 5 is the length of `URI="`. The replacement covers what lies between the two quotes and
    // leaves the quotes in place.
    t.replace(u + 5, t.find('"', u + 5) - u - 5, uri);
    // Erases the text between an opening and a closing tag but keeps both tags, since xmlsec1
    // writes its results into elements that exist in the template. With
    // `<DigestValue>abc</DigestValue>` the result is `<DigestValue></DigestValue>`.
    const auto esvaziar = [&t](const std::string& abre, const std::string& fecha) {
        const size_t a = t.find(abre) + abre.size();
        t.erase(a, t.find(fecha, a) - a);
    };
    esvaziar("<DigestValue>", "</DigestValue>");
    esvaziar("<SignatureValue>", "</SignatureValue>");
    esvaziar("<X509Data>", "</X509Data>");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before xmlsec1 opens it. Both file names are fixed, so a second call with the same folder
    // overwrites the first result.
    std::ofstream(pasta / "modelo.xml") << t;
    const auto& c = certificados();
    // A failed command gives an empty string. The caller asserts that the result is not empty, so
    // a machine without a working xmlsec1 fails there and is not mistaken for a refusal by the
    // authority.
    if (!executar("xmlsec1 --sign --pkcs12 '" + (c.pasta / "cliente.pfx").string() + "' --pwd '" + c.pin +
                  "' --output '" + (pasta / "assinado.xml").string() + "' '" + (pasta / "modelo.xml").string() +
                  "' 2>/dev/null"))
        return {};
    return ler(pasta / "assinado.xml");
}

// Answers an attacker or a broken proxy could send: entity amplification, deep nesting, an
// external entity. Each one is a single small text.
std::string bilhaoDeRisadas() {
    // `l0` is three letters and each later entity is ten references to the one before, so `&l9;`
    // stands for 10^9 copies of "lol", about 3 GB, from a declaration of roughly half a kilobyte.
    // The caller must put `&l9;` in the body; the declaration alone expands nothing.
    std::string dtd = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) dtd += "&l" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

// Puts `dentro` under `niveis` balanced elements, so the text stays well formed and depth is the
// only unusual thing about it. Each level costs 7 characters: 100000 levels make about 700 KB.
// Zero levels return `dentro` unchanged.
std::string aninhado(const std::string& dentro, int niveis) {
    std::string a;
    for (int i = 0; i < niveis; ++i) a += "<a>";
    a += dentro;
    for (int i = 0; i < niveis; ++i) a += "</a>";
    return a;
}

// `n` attributes for one element: libxml2 checks them for duplicates pairwise.
std::string atributos(int n) {
    // The names a0, a1, a2 and so on are all different, so the element is well formed and cannot
    // be refused for a repeated attribute. Compared pairwise, 80000 of them mean about 3.2 billion
    // comparisons. Each attribute starts with a space, so the result can follow an element name
    // directly.
    std::string a;
    for (int i = 0; i < n; ++i) a += " a" + std::to_string(i) + "=\"\"";
    return a;
}

// Shared setup: one client certificate for the suite, and for each test its own folder, simulator
// process and client. A test either calls `iniciar` first or sets `pasta_` itself and talks to a
// `RespostaFixa`; `documento` and `configuracao` both build paths from `pasta_`. GoogleTest makes
// a new fixture object for each test, so `esperas_` starts empty every time.
class WebServices : public ::testing::Test {
protected:
    // The certificate is opened once, by folder, serial number and PIN, and shared by all the
    // tests. They may point a client at another certificate, but they leave this one as it is.
    static void SetUpTestSuite() {
        const auto& c = certificados();
        cert_ = Certificado::abrirDaPasta(c.pasta, c.serie, c.pin);
    }
    static void TearDownTestSuite() { cert_.reset(); }

    // The order matters: the simulator lives in a folder under `pasta_`, and the client needs the
    // simulator's URL. `atrasoMs` is handed to the simulator as its delay and counts in scenarios
    // that answer late. The test's name is part of the folder name, which keeps the files of
    // different tests apart.
    void iniciar(const std::string& cenario = "100", int atrasoMs = 8000) {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        pasta_ = pastaTemporaria("ws-" + nome);
        sim_ = std::make_unique<ProcessoSimulador>(pasta_ / "sim", cenario, atrasoMs);
        ws_ = std::make_unique<WebServicesNFe>(configuracao(sim_->url()));
    }

    // Gives a client for RS in environment 2 that trusts the test CA. It can be pointed at the
    // simulator or at any other local server, which is why the URL is a parameter.
    ConfigWebServices configuracao(const std::string& url) {
        ConfigWebServices cfg;
        cfg.uf = "RS";
        cfg.ambiente = 2;
        // Every service, whatever its name, state or version, resolves to the one URL. It is
        // captured by value because the parameter is gone by the time a request asks for it.
        cfg.resolvedor = [url](const std::string&, const std::string&, const std::string&, int) {
            return EnderecoServico{url, "", ""};
        };
        cfg.transporte.certificado = cert_;
        cfg.transporte.caBundle = certificados().pasta / "ca.pem";
        cfg.pastaArquivos = pasta_ / "Danfes";
        // Records the requested pause and returns at once, so a test with five pauses of 1000 ms
        // takes no extra time and can check the exact sequence. The lambda captures the fixture,
        // so the client must not outlive it.
        cfg.esperar = [this](int ms) { esperas_.push_back(ms); };
        return cfg;
    }

    // Builds a signed document and writes it to disk, the state a sale is in just before it is
    // sent. Equal parameters give the same key and the same file, so a second call overwrites
    // whatever the first document became, including an nfeProc. Tests that need a new document in
    // each round therefore change `nNF`.
    DocumentoNFe documento(ParametrosNFe p = {}) {
        DocumentoNFe d;
        d.chave = chaveNFe(p);
        d.nNF = std::to_string(p.nNF);
        d.cUF = p.cUF;
        d.tpAmb = p.tpAmb;
        d.xmlAssinado = assinarXml(nfceExemplo(p), *cert_);
        // The digest comes from the signature just made. The client compares it with `digVal` in
        // the protocol, so a test that signs different content afterwards has to read it again
        // before it can expect an authorisation.
        d.digestValue = lerAssinatura(d.xmlAssinado).digestValue;
        d.nomeArq = pasta_ / "Danfes" / (d.chave + "-nfe.xml");
        fs::create_directories(d.nomeArq.parent_path());
        std::ofstream(d.nomeArq) << d.xmlAssinado;
        return d;
    }

    // Sends the batch: authorised (100) when `erro` is empty, else refused with that message and
    // no protocol.
    void confereVeredito(std::vector<DocumentoNFe>& docs, const std::string& erro) {
        // The message is compared in full, not just by its beginning. Only the first document is
        // examined, since a batch here holds one.
        if (erro.empty()) {
            EXPECT_TRUE(ws_->autorizarOuFalhar(docs, "1"));
            EXPECT_EQ(docs[0].procNFe.cStat, 100);
        } else {
            EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); }), erro);
            EXPECT_TRUE(docs[0].procNFe.nProt.empty());
        }
    }

    // Only `ErroFiscal` is turned into text; any other exception goes through and fails the test.
    // When nothing is thrown the result is a fixed phrase that no expected message equals, so a
    // missing error shows up in the comparison and does not pass as an empty message.
    std::string erroDe(const std::function<void()>& f) {
        try {
            f();
        } catch (const ErroFiscal& e) {
            return e.what();
        }
        return "(nenhum erro)";
    }

    fs::path arquivo(const std::string& nome) const { return pasta_ / "Danfes" / nome; }

    static inline std::shared_ptr<Certificado> cert_;
    fs::path pasta_;
    // Declared before `ws_`, so the client is destroyed first and the simulator process outlives
    // it.
    std::unique_ptr<ProcessoSimulador> sim_;
    std::unique_ptr<WebServicesNFe> ws_;
    std::vector<int> esperas_;
};

}  // namespace

TEST_F(WebServices, Autorizado100ViraNfeProcEConsultaConfirma) {
    iniciar("100");
    std::vector<DocumentoNFe> docs{documento()};
    ASSERT_TRUE(ws_->autorizarOuFalhar(docs, "1"));
    const DocumentoNFe& d = docs[0];
    EXPECT_EQ(d.procNFe.cStat, 100);
    EXPECT_EQ(ws_->resultadoEnviar().Protocolo, d.procNFe.nProt);
    EXPECT_EQ(d.procNFe.nProt.size(), 15u);
    EXPECT_EQ(d.procNFe.digVal, d.digestValue);
    // The client changes both copies: after the send, the text in memory and the file on disk hold
    // the same nfeProc, the signed NFe followed by its protocol.
    const std::string noDisco = ler(d.nomeArq);
    EXPECT_EQ(noDisco, d.xmlAssinado);
    EXPECT_TRUE(noDisco.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
                                    "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns="));
    EXPECT_TRUE(noDisco.ends_with("</protNFe></nfeProc>"));
    for (const char* parte : {"-env-lot.xml", "-env-lot-soap.xml", "-pro-lot.xml", "-pro-lot-soap.xml"})
        EXPECT_TRUE(ler(arquivo(d.chave + parte)).starts_with("<?xml")) << parte;
    EXPECT_NE(ler(arquivo(d.chave + "-env-lot.xml")).find("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                                          "<idLote>1</idLote><indSinc>1</indSinc><NFe"),
              std::string::npos);
    // The files of the exchange stay on disk, so the certificate's PIN must not be found in the
    // SOAP request that is saved.
    EXPECT_EQ(ler(arquivo(d.chave + "-env-lot-soap.xml")).find(certificados().pin), std::string::npos);

    // Consultation right after the send, with the digest case changed and single quotes.
    sim_->definirCenario("aspas-simples,digest-caixa");
    // `documento()` has the same key as above and writes the bare signed XML over the nfeProc. The
    // protocol found in the file further down was therefore put there by the consultation, not
    // left over from the send.
    std::vector<DocumentoNFe> consultados{documento()};
    ASSERT_TRUE(ws_->consulta(consultados, d.chave));
    EXPECT_EQ(ws_->resultadoConsulta().cStat, 100);
    EXPECT_EQ(ws_->resultadoConsulta().Protocolo, d.procNFe.nProt);
    const std::string proc = ler(consultados[0].nomeArq);
    EXPECT_NE(proc.find("<protNFe versao=\"4.00\">"), std::string::npos);
    // The simulator's answer uses single quotes for its attributes, but the stored file has none:
    // the protocol is written again with double quotes and not copied as received.
    EXPECT_EQ(proc.find('\''), std::string::npos);
    EXPECT_TRUE(fs::exists(arquivo(d.chave + "-ped-sit.xml")) && fs::exists(arquivo(d.chave + "-sit.xml")));
    EXPECT_FALSE(fs::exists(arquivo(d.chave + "-NFeDFe.xml")));  // an answer without events

    // The same key again is a duplicate, naming the earlier protocol.
    sim_->definirCenario("100");
    std::vector<DocumentoNFe> repetido{documento()};
    std::string erro = erroDe([&] { ws_->autorizarOuFalhar(repetido, "1"); });
    EXPECT_NE(erro.find("Duplicidade de NF-e"), std::string::npos) << erro;
    EXPECT_NE(erro.find(d.procNFe.nProt), std::string::npos) << erro;
}

// Statuses 110 and 150 count as confirmed just like 100: the call returns true, and the protocol
// is joined to the document. A rejection is an exception with the authority's text, and it leaves
// the document's own status at 0.
TEST_F(WebServices, VereditosDoLote) {
    iniciar();
    struct Caso {
        std::string cenario;
        bool confirmado;
        int cStat;
        std::string erro;
    } casos[] = {
        {"110", true, 110, ""},
        {"150", true, 150, ""},
        {"rejeicao:539:Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso", false, 0,
         "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso"},
    };
    // Incremented before use, so the cases take the numbers 11, 12 and 13. The second loop walks
    // the same range to find their files by key.
    int n = 10;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cenario);
        sim_->definirCenario(caso.cenario);
        ParametrosNFe p;
        p.nNF = ++n;
        std::vector<DocumentoNFe> docs{documento(p)};
        // Copied before the send, because a confirmed send replaces `xmlAssinado`. The rejection
        // case compares the file with this text to show that it was not touched.
        const std::string assinado = docs[0].xmlAssinado;
        if (caso.confirmado) {
            EXPECT_TRUE(ws_->autorizarOuFalhar(docs, "1"));
            EXPECT_TRUE(statusConfirmado(docs[0].procNFe.cStat));
            EXPECT_TRUE(ler(docs[0].nomeArq).find("<nfeProc") != std::string::npos);
        } else {
            EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); }), caso.erro);
            EXPECT_EQ(ler(docs[0].nomeArq), assinado);  // the signed XML stays, without protocol
            EXPECT_TRUE(docs[0].procNFe.nProt.empty());
        }
        EXPECT_EQ(docs[0].procNFe.cStat, caso.cStat);
    }
    // Every sale sends batch "1": each one's request and answer stay under its own key.
    for (int nNF = 11; nNF <= n; ++nNF) {
        ParametrosNFe p;
        p.nNF = nNF;
        const std::string chave = chaveNFe(p);
        EXPECT_NE(ler(arquivo(chave + "-env-lot.xml")).find("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + chave),
                  std::string::npos) << nNF;
        EXPECT_NE(ler(arquivo(chave + "-pro-lot.xml")).find("<chNFe>" + chave + "</chNFe>"), std::string::npos) << nNF;
    }
    // The batch number is the same for all sales, so a file named after it would be overwritten by
    // the next sale. The names start with the document's key instead.
    EXPECT_FALSE(fs::exists(arquivo("1-env-lot.xml")));
}

// With `recibo:2` the first two consultations of the receipt find the batch still in process and
// the third brings the result, hence three requests. The waits are 250 ms before the first one and
// the interval before each of the other two.
TEST_F(WebServices, Recibo103SegueParaAConsultaDoRecibo) {
    iniciar("recibo:2");
    ws_->config().aguardarConsultaRet = 250;
    // `config()` gives access to the live configuration, so a change made after construction holds
    // for the next call.
    ws_->config().intervaloTentativas = 10;  // raised to 1000
    std::vector<DocumentoNFe> docs{documento()};
    ASSERT_TRUE(ws_->autorizarOuFalhar(docs, "1"));
    EXPECT_EQ(docs[0].procNFe.cStat, 100);
    EXPECT_EQ(sim_->requisicoes("consReciNFe"), 3);
    EXPECT_EQ(esperas_, (std::vector<int>{250, 1000, 1000}));
    // The batch files are named by the document's key, but the files of the receipt consultation
    // are named by the receipt number.
    const std::string recibo = ws_->resultadoEnviar().Recibo;
    EXPECT_TRUE(fs::exists(arquivo(recibo + "-pro-rec.xml")));
    EXPECT_TRUE(fs::exists(arquivo(recibo + "-ped-rec.xml")));
    EXPECT_TRUE(ler(docs[0].nomeArq).find("<nfeProc") != std::string::npos);
}

// `tentativas` counts the repeats after the first consultation, so 5 means six requests. The batch
// never finishes within them, and the call ends with the message that it is still in process.
TEST_F(WebServices, TentativasCincoFazSeisConsultasDeRecibo) {
    iniciar("recibo:99");
    ws_->config().tentativas = 5;
    std::vector<DocumentoNFe> docs{documento()};
    std::string erro = erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); });
    EXPECT_EQ(erro, "Lote em processamento");
    EXPECT_EQ(sim_->requisicoes("consReciNFe"), 6);
    // One wait comes before each of the six requests. The first is the initial wait, recorded even
    // when it is 0, and the other five are the interval between attempts.
    EXPECT_EQ(esperas_, (std::vector<int>{0, 1000, 1000, 1000, 1000, 1000}));
}

// Each of these errors must come up before anything is sent. The request counters of the
// simulator, still at zero, prove it for the consultations and for the batch.
TEST_F(WebServices, ErrosAntesDaRede) {
    iniciar();
    std::vector<DocumentoNFe> dois{documento(), documento()};
    EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(dois, "1"); }),
              "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2");
    std::vector<DocumentoNFe> nenhum;
    EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(nenhum, "1"); }), "ERRO: Nenhuma NF-e adicionada ao Lote");
    ParametrosNFe producao;
    producao.tpAmb = 1;
    std::vector<DocumentoNFe> outroAmbiente{documento(producao)};
    outroAmbiente[0].tpAmb = 1;
    EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(outroAmbiente, "1"); }),
              "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
    // This key has 43 digits, one short of the 44 a key needs.
    EXPECT_EQ(erroDe([&] { std::vector<DocumentoNFe> v; ws_->consulta(v, "4326011122233300018165001000000001112345678"); }),
              "Chave \"4326011122233300018165001000000001112345678\" inválida.");
    // A right check digit is not enough: the key's state code and issuer CNPJ are checked too.
    for (auto [cUF, cnpj] : {std::pair{99, "11222333000181"}, std::pair{43, "11222333000182"}}) {
        // `chaveNFe` computes a matching check digit for whatever it is given, so the key is
        // consistent as a whole. Only the state code 99, or the CNPJ ending in 82 where 81 is
        // correct, makes it invalid.
        ParametrosNFe p;
        p.cUF = cUF;
        p.cnpj = cnpj;
        const std::string chave = chaveNFe(p);
        EXPECT_EQ(erroDe([&] { std::vector<DocumentoNFe> v; ws_->consulta(v, chave); }), "Chave \"" + chave + "\" inválida.");
    }
    EXPECT_EQ(sim_->requisicoes("consSitNFe"), 0);

    // The validity of -1 gives a certificate that has already expired. It is used only for the
    // transport; `documento()` still signs with the suite's valid certificate, so the error can
    // only come from the check on the connection's certificate.
    fs::path expirado = emitirCliente(pasta_ / "velho.pfx", "VELHO:11222333000181", "", "0BEEF", -1, "1234");
    auto certVelho = Certificado::abrirArquivo(expirado, "1234");
    ws_->config().transporte.certificado = certVelho;
    std::vector<DocumentoNFe> docs{documento()};
    EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); }),
              "Data de Validade do Certificado já expirou: " + certVelho->validadeTexto());
    EXPECT_EQ(sim_->requisicoes("enviNFe"), 0);
}

// Two families of failure have different messages. When an answer arrived but holds no usable
// result, the message is followed by the answer's text. When the transfer itself failed, the
// internal code, the HTTP status and the URL are given; for HTTP 500 the internal code is 0,
// because the connection worked.
TEST_F(WebServices, RespostasDefeituosasTerminamNaMensagemEDeixamOsArquivos) {
    iniciar();
    struct Caso {
        std::string cenario, inicio;
    } casos[] = {
        {"sem-resultado", "Erro ao obter resposta do webservice.\n<?xml"},
        {"vazio", "Erro ao obter resposta do webservice."},
        {"malformado", "Erro ao obter resposta do webservice.\n"},
        {"namespace-errado", "Erro ao obter resposta do webservice.\n"},
        {"http500", "\nErro Interno: 0\nErro HTTP: 500\nURL: " + sim_->url()},
        {"corte", "\nErro Interno: "},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cenario);
        sim_->definirCenario(caso.cenario);
        ParametrosNFe p;
        // Gives the numbers 101 to 106, one for each case, so each case has its own key and its
        // own files.
        p.nNF = 100 + ++n;
        std::vector<DocumentoNFe> docs{documento(p)};
        std::string erro = erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); });
        EXPECT_TRUE(erro.starts_with(caso.inicio)) << erro;
        EXPECT_EQ(erro.find(certificados().pin), std::string::npos);
        EXPECT_TRUE(docs[0].procNFe.nProt.empty());
        // All four files exist after every failure, and each begins with an XML declaration, even
        // where the answer was empty, cut off or not XML. They are what is left to find out what
        // happened to a sale.
        for (const char* parte : {"-env-lot.xml", "-env-lot-soap.xml", "-pro-lot.xml", "-pro-lot-soap.xml"})
            EXPECT_TRUE(ler(arquivo(docs[0].chave + parte)).starts_with("<?xml version=\"1.0\"")) << parte;
        // A leftover `.tmp` file would mean that a write was started and not completed.
        for (const auto& e : fs::directory_iterator(pasta_ / "Danfes"))
            EXPECT_FALSE(e.path().extension() == ".tmp") << e.path();
    }
}

// The simulator delays its answer by 3000 ms and the client gives up after 1000 ms. The request
// has been received and processed by then, so the client sees a failure for a document that is in
// fact authorised.
TEST_F(WebServices, RespostaPerdidaPorTempoLimiteEConsultaDepois) {
    iniciar("lento-depois", 3000);
    ws_->config().transporte.timeoutMs = 1000;
    std::vector<DocumentoNFe> docs{documento()};
    std::string erro = erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); });
    // The expected code is taken from the library's enumeration, so the test does not depend on
    // its numeric value. The HTTP status is 0 because no response was read.
    const std::string leitura = std::to_string(static_cast<int>(httplib::Error::Read));
    EXPECT_TRUE(erro.starts_with("\nErro Interno: " + leitura + "\nErro HTTP: 0\nURL: ")) << erro;
    EXPECT_TRUE(fs::exists(arquivo(docs[0].chave + "-env-lot.xml")));
    EXPECT_TRUE(fs::exists(arquivo(docs[0].chave + "-env-lot-soap.xml")));
    // With no answer at all the file is still written, holding only the XML declaration.
    EXPECT_EQ(ler(arquivo(docs[0].chave + "-pro-lot-soap.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    // The authority kept it: the consultation attaches the protocol.
    sim_->definirCenario("100");
    ASSERT_TRUE(ws_->consulta(docs, docs[0].chave));
    EXPECT_EQ(docs[0].procNFe.cStat, 100);
    EXPECT_TRUE(ler(docs[0].nomeArq).find("<nfeProc") != std::string::npos);
}

// An unknown key is a normal outcome and not an error: the call returns false, status 217 stays in
// the consultation's result, and neither the document nor its file changes.
TEST_F(WebServices, ConsultaDeChaveDesconhecidaNaoAlteraNada) {
    iniciar();
    std::vector<DocumentoNFe> docs{documento()};
    const std::string antes = ler(docs[0].nomeArq);
    EXPECT_FALSE(ws_->consulta(docs, docs[0].chave));
    EXPECT_EQ(ws_->resultadoConsulta().cStat, 217);
    EXPECT_EQ(docs[0].procNFe.cStat, 0);
    EXPECT_EQ(ler(docs[0].nomeArq), antes);
}

TEST_F(WebServices, DigestDiferenteNaoAnexaOProtocolo) {
    iniciar();
    std::vector<DocumentoNFe> docs{documento()};
    // Changes one character to a value it surely did not have: A becomes B, and anything else
    // becomes A. The XML and its signature are untouched, so the simulator authorises the
    // document, and it is the client that refuses a protocol whose digest differs from the one it
    // holds.
    docs[0].digestValue[0] = docs[0].digestValue[0] == 'A' ? 'B' : 'A';
    const std::string antes = ler(docs[0].nomeArq);
    EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); }), "DigestValue do documento " + docs[0].chave + " não confere.");
    EXPECT_EQ(docs[0].procNFe.cStat, 0);
    EXPECT_EQ(ler(docs[0].nomeArq), antes);
}

// Each case breaks one thing and keeps the rest valid, so the refusal can be traced to it. The
// last two sign again after the change; otherwise the signature would be broken as well. All three
// are refused, so the same document number can be used each time without becoming a duplicate.
TEST_F(WebServices, SimuladorRecusaAssinaturaSchemaEChaveInvalidos) {
    iniciar();
    struct Caso {
        std::string nome, erro;
        std::function<std::string(DocumentoNFe&)> estragar;
    } casos[] = {
        {"alterado depois de assinar", "Rejeicao: Assinatura difere do calculado",
         [](DocumentoNFe& d) {
             std::string x = d.xmlAssinado;
             // The 8 characters are the tag and the first letter of the name. The text is not
             // signed again, so the digest in the signature no longer matches the content.
             return x.replace(x.find("<xNome>"), 8, "<xNome>X");
         }},
        {"fora do schema", "Rejeicao: Falha no Schema XML da NFe",
         [](DocumentoNFe& d) {
             std::string x = d.xmlAssinado;
             x.replace(x.find("<CFOP>5102"), 10, "<CFOP>ABC");
             return assinarXml(x, *cert_);
         }},
        {"dígito da chave", "Rejeicao: Erro na Chave de Acesso",
         [](DocumentoNFe& d) {
             std::string x = d.xmlAssinado;
             // The prefix `Id="NFe` has 7 characters, so position 50 is the last of the key's 44
             // digits, the check digit. Adding one, with 9 going to 0, always gives a different
             // digit.
             char& dv = x[x.find("Id=\"NFe") + 50];
             dv = dv == '9' ? '0' : static_cast<char>(dv + 1);
             return assinarXml(x, *cert_);
         }},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::vector<DocumentoNFe> docs{documento()};
        docs[0].xmlAssinado = caso.estragar(docs[0]);
        EXPECT_TRUE(erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); }).starts_with(caso.erro));
    }
}

// Content the authority checks after the schema and the signature, with its codes: the GTIN
// check digits (611, 612) and the consumer's identification from R$ 10.000,00 (719).
TEST_F(WebServices, SimuladorRecusaConteudoComOCodigoDaAutoridade) {
    iniciar();
    // Replaces the first occurrence and reports a failure when the text is not there. Without that
    // check, a change in the example document could leave a case testing an unaltered XML.
    const auto trocar = [](std::string x, const std::string& de, const std::string& para) {
        const auto i = x.find(de);
        EXPECT_NE(i, std::string::npos) << de;
        return i == std::string::npos ? x : x.replace(i, de.size(), para);
    };
    struct Caso {
        std::string nome;
        // Applied in order, before signing. The GTIN 7891000000014 is valid: its first twelve
        // digits, weighted 1 and 3 in turn, add up to 46, and 4 more reach 50. Ending in 5 it is
        // wrong. The amounts sit on both sides of the limit: 10000.00 needs a consumer and 9999.99
        // does not.
        std::vector<std::pair<std::string, std::string>> trocas;
        std::string erro;  // empty: authorised
    } casos[] = {
        {"cEAN com dígito errado", {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000000015</cEAN>"}},
         "Rejeicao: GTIN do item (cEAN) invalido [nItem:1]"},
        {"cEANTrib com dígito errado", {{"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000000015</cEANTrib>"}},
         "Rejeicao: GTIN da unidade tributavel (cEANTrib) invalido [nItem:1]"},
        {"GTIN válido", {{"<cEAN>SEM GTIN</cEAN>", "<cEAN>7891000000014</cEAN>"},
                         {"<cEANTrib>SEM GTIN</cEANTrib>", "<cEANTrib>7891000000014</cEANTrib>"}}, ""},
        {"10.000,00 sem consumidor", {{"<vNF>1.50</vNF>", "<vNF>10000.00</vNF>"}},
         "Rejeicao: NF-e sem a identificacao do destinatario"},
        {"10.000,00 com CPF",
         {{"<vNF>1.50</vNF>", "<vNF>10000.00</vNF>"},
          {"</emit>", "</emit><dest><CPF>52998224725</CPF><indIEDest>9</indIEDest></dest>"}}, ""},
        {"9.999,99 sem consumidor", {{"<vNF>1.50</vNF>", "<vNF>9999.99</vNF>"}}, ""},
    };
    int n = 40;
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ParametrosNFe p;
        p.nNF = ++n;
        std::vector<DocumentoNFe> docs{documento(p)};
        std::string x = nfceExemplo(p);
        for (const auto& [de, para] : caso.trocas) x = trocar(x, de, para);
        docs[0].xmlAssinado = assinarXml(x, *cert_);
        // The content differs from what `documento` signed, so the digest is read again. With the
        // old one, the cases that end in an authorisation would stop at the client's own digest
        // comparison.
        docs[0].digestValue = lerAssinatura(docs[0].xmlAssinado).digestValue;
        confereVeredito(docs, caso.erro);
    }
}

// Signatures that verify but must not be accepted, with the codes a real authority gives.
TEST_F(WebServices, SimuladorRecusaAssinaturaDeOutroElementoOuDeOutroCnpj) {
    iniciar();
    // This CNPJ begins with 99888777 and the issuer's with 11222333. The authority compares those
    // first eight characters, not the whole number, which is why the third certificate below,
    // 11222333000262, is accepted.
    const auto outroCnpj = Certificado::abrirArquivo(
        emitirCliente(pasta_ / "outro.pfx", "OUTRA EMPRESA LTDA:99888777000161", "", "0C0FFEE", 30, "1234"), "1234");
    const auto semCnpj =
        Certificado::abrirArquivo(emitirCliente(pasta_ / "sem.pfx", "FULANO DE TAL", "", "0FACE", 30, "1234"), "1234");
    const auto filial = Certificado::abrirArquivo(
        emitirCliente(pasta_ / "matriz.pfx", "MATRIZ:11222333000262", "", "0ABC", 30, "1234"), "1234");
    struct Caso {
        std::string nome, erro;
        std::function<std::string(const DocumentoNFe&)> assinar;
    } casos[] = {
        {"Reference ao documento inteiro", "Rejeicao: Assinatura difere do calculado",
         [&](const DocumentoNFe& d) { return assinarComReferencia(d.xmlAssinado, "#xpointer(/)", pasta_); }},
        {"certificado de outro CNPJ", "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital",
         [&](const DocumentoNFe& d) { return assinarXml(d.xmlAssinado, *outroCnpj); }},
        {"certificado sem CNPJ", "Rejeicao: Certificado Assinatura sem CNPJ",
         [&](const DocumentoNFe& d) { return assinarXml(d.xmlAssinado, *semCnpj); }},
        {"certificado da matriz (mesmo CNPJ-base)", "",
         [&](const DocumentoNFe& d) { return assinarXml(d.xmlAssinado, *filial); }},
    };
    int n = 0;
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ParametrosNFe p;
        p.nNF = 200 + ++n;
        std::vector<DocumentoNFe> docs{documento(p)};
        docs[0].xmlAssinado = caso.assinar(docs[0]);
        // Stops here if xmlsec1 could not sign, before an empty document is sent and refused for
        // another reason.
        ASSERT_FALSE(docs[0].xmlAssinado.empty());
        docs[0].digestValue = lerAssinatura(docs[0].xmlAssinado).digestValue;
        confereVeredito(docs, caso.erro);
    }
}

// The authority's rules on the document itself: the key and the CNPJs by the check-digit rule of
// the alphanumeric CNPJ, and the card group by form of payment (PIX carries it, cash never does).
TEST_F(WebServices, SimuladorAplicaAsRegrasDaChaveDosCnpjsEDoGrupoDeCartoes) {
    iniciar();
    // The cases with the alphanumeric issuer need a certificate with the same CNPJ base, or they
    // would be refused for the certificate before the rule under test is reached.
    const auto alfa = Certificado::abrirArquivo(
        emitirCliente(pasta_ / "alfa.pfx", "LOJA ALFA LTDA:12ABC34501DE35",
                      "otherName:2.16.76.1.3.3;PRINTABLESTRING:12ABC34501DE35", "0A1FA", 30, "1234"),
        "1234");
    EXPECT_EQ(alfa->cnpj(), "12ABC34501DE35");
    const auto trocar = [](std::string x, const std::string& de, const std::string& para) {
        const size_t p = x.find(de);
        EXPECT_NE(p, std::string::npos) << de;
        return p == std::string::npos ? x : x.replace(p, de.size(), para);
    };
    // Fragments of the example document to search for and the text that takes their place. The
    // card group goes in just before `detPag` closes, so `fimPag` includes both closing tags.
    const std::string dinheiro = "<tPag>01</tPag>", fimPag = "</vPag></detPag>";
    const std::string cartao = "</vPag><card><tpIntegra>2</tpIntegra></card></detPag>";
    struct Caso {
        std::string nome, cnpj;
        int cStat;
        std::function<std::string(std::string)> alterar;
    } casos[] = {
        {"PIX com o grupo de cartões", "12ABC34501DE35", 100,
         [&](std::string x) { return trocar(trocar(x, dinheiro, "<tPag>17</tPag>"), fimPag, cartao); }},
        {"consumidor com CNPJ alfanumérico", "12ABC34501DE35", 100,
         [&](std::string x) {
             // The consumer is inserted right before the first item. AB12CD34EF5602 is valid by
             // the usual weights with each character worth its ASCII code minus 48: the sums 760
             // and 746 leave 1 and 9 when divided by 11, which give the digits 0 and 2. The
             // refused cases swap the last two digits: 5620 here, DE53 for the issuer.
             return trocar(x, "<det nItem", "<dest><CNPJ>AB12CD34EF5602</CNPJ><indIEDest>9</indIEDest></dest><det nItem");
         }},
        {"PIX sem o grupo de cartões", "11222333000181", 391,
         [&](std::string x) { return trocar(x, dinheiro, "<tPag>17</tPag>"); }},
        {"cartão de débito sem o grupo", "11222333000181", 391,
         [&](std::string x) { return trocar(x, dinheiro, "<tPag>04</tPag>"); }},
        {"dinheiro com o grupo de cartões", "11222333000181", 963, [&](std::string x) { return trocar(x, fimPag, cartao); }},
        {"CNPJ da credenciadora inválido", "11222333000181", 437,
         [&](std::string x) {
             return trocar(trocar(x, dinheiro, "<tPag>03</tPag>"), fimPag,
                           "</vPag><card><tpIntegra>2</tpIntegra><CNPJ>12ABC34501DE53</CNPJ></card></detPag>");
         }},
        {"consumidor com CNPJ inválido", "11222333000181", 208,
         [&](std::string x) {
             return trocar(x, "<det nItem", "<dest><CNPJ>AB12CD34EF5620</CNPJ><indIEDest>9</indIEDest></dest><det nItem");
         }},
        {"CNPJ alfanumérico do emitente com dígito errado", "12ABC34501DE53", 207, [](std::string x) { return x; }},
        {"dígito da chave calculado só com os números", "12ABC34501DE35", 253,
         [&](std::string x) {
             // Id and cDV agree, but the letters were left out of the sum.
             const size_t i = x.find("Id=\"NFe") + 7;
             const std::string chave = x.substr(i, 44);
             int soma = 0, peso = 2;
             // Goes from position 42 down to 0, leaving out the check digit at 43. The decrement
             // sits in the condition because `k` is unsigned and could not go below zero to end
             // the loop.
             for (size_t k = 43; k-- > 0;) {
                 // A letter is skipped without moving the weight on, so the digits to its left
                 // also get other weights than in the correct sum.
                 if (chave[k] < '0' || chave[k] > '9') continue;
                 soma += (chave[k] - '0') * peso;
                 peso = peso == 9 ? 2 : peso + 1;
             }
             // Remainders 0 and 1 give the digit 0; otherwise it is 11 minus the remainder. A sum
             // of 50 leaves 6 and gives 5.
             const std::string dv = std::to_string(soma % 11 < 2 ? 0 : 11 - soma % 11);
             // The two ways of summing could agree by chance, and then the key would be valid and
             // the case would prove nothing.
             EXPECT_NE(dv, chave.substr(43));
             x = trocar(x, "Id=\"NFe" + chave, "Id=\"NFe" + chave.substr(0, 43) + dv);
             return trocar(x, "<cDV>" + chave.substr(43) + "</cDV>", "<cDV>" + dv + "</cDV>");
         }},
    };
    int n = 300;
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ParametrosNFe p;
        p.nNF = ++n;
        p.cnpj = caso.cnpj;
        std::vector<DocumentoNFe> docs{documento(p)};
        // Chosen by the start of the CNPJ, so the issuer with the wrong check digits,
        // 12ABC34501DE53, is also signed by the matching base and is refused for its digits alone.
        const Certificado& assinante = caso.cnpj.starts_with("12ABC") ? *alfa : *cert_;
        docs[0].xmlAssinado = assinarXml(caso.alterar(nfceExemplo(p)), assinante);
        docs[0].digestValue = lerAssinatura(docs[0].xmlAssinado).digestValue;
        if (caso.cStat == 100) {
            EXPECT_TRUE(ws_->autorizarOuFalhar(docs, "1"));
            EXPECT_EQ(docs[0].procNFe.cStat, 100);
            continue;
        }
        const std::string erro = erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); });
        EXPECT_TRUE(erro.starts_with("Rejeicao: ")) << erro;
        const ResultadoRetorno& r = ws_->resultadoRetorno();
        // A refusal can concern the whole batch, and then there is no protocol and the code is in
        // the send result, or the single document, and then the code is in its protocol. The
        // expected code is looked for in whichever applies.
        const int cStat = r.protocolos.empty() ? ws_->resultadoEnviar().cStat : r.protocolos.front().cStat;
        EXPECT_EQ(cStat, caso.cStat) << erro;
        EXPECT_TRUE(docs[0].procNFe.nProt.empty());
    }
}

// The scenario can come from the simulator's file or from an item's description starting at
// `SIM:`, and the item wins: the file says 100 in the last two cases, yet both are refused. An
// unknown name is refused too and does not fall back to an authorisation.
TEST_F(WebServices, CenarioDesconhecidoEhErroESimValeEmQualquerItem) {
    iniciar();
    const std::string homologacao = "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL";
    struct Caso {
        std::string arquivo, ultimoItem, erro;
    } casos[] = {
        {"cem", "", "Rejeicao: Erro nao catalogado (cenário desconhecido: cem)"},
        {"100", "SABAO SIM:rejeicao:539:Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso",
         "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso"},
        {"100", "SABAO SIM:rejeitar", "Rejeicao: Erro nao catalogado (cenário desconhecido: rejeitar)"},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.arquivo + " / " + caso.ultimoItem);
        sim_->definirCenario(caso.arquivo);
        ParametrosNFe p;
        p.nNF = 300 + ++n;
        // Three items with the homologation text as the general description place the instruction
        // in the last one, so it is not enough to look at the first item.
        p.itens = 3;
        p.descricaoItem = homologacao;
        p.descricaoUltimoItem = caso.ultimoItem;
        std::vector<DocumentoNFe> docs{documento(p)};
        EXPECT_EQ(erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); }), caso.erro);
        // Set back before the consultation, so that status 217 tells what the simulator stored and
        // is not an effect of the scenario under test.
        sim_->definirCenario("100");
        EXPECT_FALSE(ws_->consulta(docs, docs[0].chave));  // nothing was authorised
        EXPECT_EQ(ws_->resultadoConsulta().cStat, 217);
    }
}

// The answer parser refuses hostile answers at once: no entity is expanded, no deep tree is
// walked, no local file is read.
TEST_F(WebServices, RespostasHostisSaoRecusadas) {
    // No simulator is needed here. Setting `pasta_` is enough for `configuracao`, and each case
    // starts its own server.
    pasta_ = pastaTemporaria("ws-hostis");
    const std::string chave = chaveNFe({});
    // An answer that would be good if it were not for `&l9;`. That reference only has a meaning
    // together with the cascade of entities; the other cases replace its four characters.
    const std::string ret = "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                            "<cStat>100</cStat><xMotivo>&l9;</xMotivo><chNFe>" + chave + "</chNFe></retConsSitNFe>";
    const auto envelope = [](const std::string& prologo, const std::string& corpo) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prologo +
               "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><nfeResultMsg "
               "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeConsultaProtocolo4\">" + corpo +
               "</nfeResultMsg></soap:Body></soap:Envelope>";
    };
    std::string xxe = ret;
    xxe.replace(xxe.find("&l9;"), 4, "&senhas;");
    // With plain text in place of the reference, the consultation's content is ordinary. What is
    // left to refuse is the DOCTYPE, the depth or the number of attributes around it.
    std::string semEntidade = ret;
    semEntidade.replace(semEntidade.find("&l9;"), 4, "ok");
    struct Caso {
        std::string nome, corpo;
    } casos[] = {
        {"entidades em cascata", envelope(bilhaoDeRisadas(), ret)},
        {"entidade externa", envelope("<!DOCTYPE r [<!ENTITY senhas SYSTEM \"file:///etc/passwd\">]>", xxe)},
        {"DOCTYPE sem entidades", envelope("<!DOCTYPE soap:Envelope>", semEntidade)},
        {"aninhamento profundo", envelope("", aninhado(semEntidade, 100000))},
        {"milhares de atributos", envelope("", "<a" + atributos(80000) + "/>" + semEntidade)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        RespostaFixa autoridade(caso.corpo);
        WebServicesNFe ws(configuracao(autoridade.url()));
        std::vector<DocumentoNFe> nenhum;
        const std::string erro = erroDe([&] { ws.consulta(nenhum, chave); });
        // The message carries the answer as received, which can be hundreds of kilobytes, so only
        // its first 200 characters are printed on failure.
        EXPECT_TRUE(erro.starts_with("Erro ao obter resposta do webservice.\n<?xml")) << erro.substr(0, 200);
        // This text would be in the message if the external entity had been replaced by the
        // content of `/etc/passwd`.
        EXPECT_EQ(erro.find("root:"), std::string::npos);
        // The answers say 100, so a 0 shows that no value was taken from them before the refusal.
        EXPECT_EQ(ws.resultadoConsulta().cStat, 0);
    }
}

TEST_F(WebServices, TlsRecusaCertificadosDeOutraAutoridade) {
    iniciar();
    fs::path outra = pastaTemporaria("outra-ac");
    ASSERT_TRUE(executar("bash '" + (raizFonte() / "tools/make-test-certs.sh").string() + "' '" + outra.string() +
                         "' >/dev/null"));
    // Client certificate of another CA: the server refuses the handshake.
    std::string pinOutro = ler(outra / "cliente.pin");
    // Only the certificate of the connection changes. The document is still signed by the accepted
    // one, so the failure belongs to the TLS layer.
    ws_->config().transporte.certificado = Certificado::abrirArquivo(outra / "cliente.pfx", pinOutro);
    std::vector<DocumentoNFe> docs{documento()};
    std::string erro = erroDe([&] { ws_->autorizarOuFalhar(docs, "1"); });
    EXPECT_TRUE(erro.starts_with("\nErro Interno: ")) << erro;
    // A code of 0 would mean that the transfer succeeded. The exact code is left open: in TLS 1.3
    // the client may finish its side of the handshake before it learns of the refusal, so the
    // error can appear at different steps.
    EXPECT_FALSE(erro.starts_with("\nErro Interno: 0")) << erro;
    EXPECT_EQ(sim_->requisicoes("enviNFe"), 0);

    // Server certificate of a CA the client does not trust.
    ProcessoSimulador estranho(pasta_ / "sim-estranho", "100", 8000, outra / "servidor.pem", outra / "servidor.key");
    // A new client with the usual certificate and CA, so this time it is the client that refuses
    // the server. The document can be used again because the first attempt delivered nothing.
    WebServicesNFe ws(configuracao(estranho.url()));
    erro = erroDe([&] { ws.autorizarOuFalhar(docs, "1"); });
    const std::string verificacao = std::to_string(static_cast<int>(httplib::Error::SSLServerVerification));
    EXPECT_TRUE(erro.starts_with("\nErro Interno: " + verificacao + "\n")) << erro;
    EXPECT_EQ(estranho.requisicoes("enviNFe"), 0);
}

// An answer with events: <key>-NFeDFe.xml beside the document holds the nfeProc content and
// the events as received; not written when the document is not updated.
TEST_F(WebServices, ConsultaComEventosGravaNFeDFeAoLadoDoDocumento) {
    pasta_ = pastaTemporaria("ws-eventos");
    DocumentoNFe doc = documento();
    // Moves the document out of the folder of the exchange files. With both in one folder, the
    // test could not tell whether the new file is placed beside the document or among the exchange
    // files.
    doc.nomeArq = pasta_ / "Documentos" / (doc.chave + "-nfe.xml");
    fs::create_directories(doc.nomeArq.parent_path());
    std::ofstream(doc.nomeArq) << doc.xmlAssinado;
    const fs::path nfedfe = doc.nomeArq.parent_path() / (doc.chave + "-NFeDFe.xml");

    // Cancelled, AtualizarXMLCancelado off: only the status changes, no file.
    {
        RespostaFixa autoridade(respostaConsulta(101, doc.chave, doc.digestValue, evento(doc.chave, "110111", "143260000000088")));
        WebServicesNFe ws(configuracao(autoridade.url()));
        // A copy, so the protocol and status set in this block do not reach `doc`, which the
        // second half needs as it was signed.
        std::vector<DocumentoNFe> docs{doc};
        ASSERT_TRUE(ws.consulta(docs, doc.chave));
        // The result gives the protocol of the cancellation event, not the 143260000000077 of the
        // authorisation that is in the same answer.
        EXPECT_EQ(ws.resultadoConsulta().Protocolo, "143260000000088");
        EXPECT_EQ(docs[0].procNFe.cStat, 101);
        EXPECT_FALSE(fs::exists(nfedfe));
    }

    const std::string eventos = evento(doc.chave, "110110", "143260000000091") + evento(doc.chave, "110110", "143260000000092");
    RespostaFixa autoridade(respostaConsulta(100, doc.chave, doc.digestValue, eventos));
    WebServicesNFe ws(configuracao(autoridade.url()));
    std::vector<DocumentoNFe> docs{doc};
    ASSERT_TRUE(ws.consulta(docs, doc.chave));
    EXPECT_TRUE(ws.resultadoConsulta().temEventos);
    const std::string proc = ler(doc.nomeArq);
    ASSERT_TRUE(proc.find("<nfeProc") != std::string::npos);
    // Takes what lies between the end of the opening `nfeProc` tag and the closing one. In
    // `<nfeProc a><X/></nfeProc>` the `>` is at 10 and the closing tag at 15, so 15 - 10 - 1 = 4
    // characters from position 11 give `<X/>`.
    const std::string conteudoProc = proc.substr(proc.find('>', proc.find("<nfeProc")) + 1,
                                                 proc.rfind("</nfeProc>") - proc.find('>', proc.find("<nfeProc")) - 1);
    ASSERT_TRUE(conteudoProc.starts_with("<NFe xmlns=") && conteudoProc.ends_with("</protNFe>"));
    // Compared as a whole, byte for byte. One outer `procEventoNFe` encloses both events, and each
    // keeps its own element of that name inside, in the order of the answer.
    EXPECT_EQ(ler(nfedfe), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                           "<procNFe versao=\"4.00\">" + conteudoProc + "</procNFe><procEventoNFe versao=\"1.00\">" + eventos +
                           "</procEventoNFe></NFeDFe>");
    EXPECT_FALSE(fs::exists(arquivo(doc.chave + "-NFeDFe.xml")));  // not in the exchange-file folder
}
