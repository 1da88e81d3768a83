// Cancellation events and number voiding against sefaz-sim over real TLS.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "KitTeste.h"
#include "NFeExemplo.h"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Eventos.h"
#include "fiscal/exchange/Inutilizacao.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/WebServices.h"
#include "fiscal/exchange/XmlSeguro.h"

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

// Read in binary so that the bytes reach the schema check as they were written.
std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The validator's messages for `xml` against the official schema `arquivo` ("" when valid).
std::string errosDeSchema(const std::string& xml, const char* arquivo) {
    return Schema::carregar(pastaSchemas() / arquivo)->validarTexto(xml);
}

// The certificate is opened once for the suite, while each test gets its own folder, simulator and
// client. Documents authorised in one test are therefore unknown to the next, and numbers can be
// reused between tests.
class Eventos : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto& c = certificados();
        cert_ = Certificado::abrirDaPasta(c.pasta, c.serie, c.pin);
    }
    static void TearDownTestSuite() { cert_.reset(); }

    void SetUp() override {
        // The test name goes into the folder name, so the simulator's data and the exchange files
        // of two tests never mix.
        pasta_ = pastaTemporaria(std::string("eventos-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        sim_ = std::make_unique<ProcessoSimulador>(pasta_ / "sim", "100");
        ConfigWebServices cfg;
        cfg.uf = "RS";
        cfg.ambiente = 2;
        const std::string url = sim_->url();
        // Whatever service is asked for, the answer is the simulator's address. The text is
        // captured by value because the local variable ends with SetUp while the client goes on
        // using the resolver.
        cfg.resolvedor = [url](const std::string&, const std::string&, const std::string&, int) {
            return EnderecoServico{url, "", ""};
        };
        cfg.transporte.certificado = cert_;
        cfg.transporte.caBundle = certificados().pasta / "ca.pem";
        cfg.pastaArquivos = pasta_ / "Danfes";
        ws_ = std::make_unique<WebServicesNFe>(cfg);
    }

    // An authorised NFC-e number `nNF` of series 1; its protocol.
    ProtocoloNFe autorizar(int nNF) {
        // Only the number varies. The key follows from the parameters alone, so a test can work
        // out the key of note 31 before or after calling autorizar(31).
        ParametrosNFe p;
        p.nNF = nNF;
        DocumentoNFe d;
        d.chave = chaveNFe(p);
        d.nNF = std::to_string(nNF);
        d.cUF = 43;
        d.tpAmb = 2;
        d.xmlAssinado = assinarXml(nfceExemplo(p), *cert_);
        // Taken from the signature just made, so that the document record and its XML carry the
        // same digest.
        d.digestValue = lerAssinatura(d.xmlAssinado).digestValue;
        std::vector<DocumentoNFe> docs{d};
        // The protocol is filled into the element of the vector, not into d, which was copied.
        if (ws_->pedirAutorizacao(docs, "1")) return docs[0].procNFe;
        ProtocoloNFe recusa;
        // A refusal hands back only the status code; callers compare it and must not use the key
        // or protocol number.
        recusa.cStat = ws_->resultadoEnviar().cStat;
        return recusa;
    }

    EventoNFe cancelamento(const ProtocoloNFe& prot, int seq = 1) {
        EventoNFe e;
        e.chNFe = prot.chNFe;
        e.cnpj = "11222333000181";
        e.cOrgao = 43;
        e.tpAmb = 2;
        // Nine and a half minutes after the issue time that nfceExemplo writes, 10:20:30 with the
        // same offset.
        e.dhEvento = "2026-01-15T10:30:00-03:00";
        e.nSeqEvento = seq;
        e.nProt = prot.nProt;
        // The & and < have to be escaped when the event is built, or the XML would not parse in
        // the schema checks.
        e.xJust = "Venda registrada em duplicidade & <cliente> desistiu";
        return e;
    }

    ResultadoEvento enviar(const EventoNFe& e) { return enviarEvento(*ws_, e, assinarEvento(e, *cert_), pastaSchemas()); }

    // The range includes both ends. The default year agrees with the issue date of the sample
    // notes.
    ResultadoInutilizacao inutilizarFaixa(long de, long ate, int ano = 2026) {
        PedidoInutilizacao p;
        p.cUF = 43;
        p.ano = ano;
        p.cnpj = "11222333000181";
        p.serie = 1;
        p.nNFIni = de;
        p.nNFFin = ate;
        p.xJust = "Numeros pulados por falha de comunicacao";
        return inutilizar(*ws_, p, assinarInutilizacao(p, *cert_), pastaSchemas());
    }

    // Members are destroyed in reverse order, so the client goes before the simulator it talks to.
    // The static certificate outlives both and is released in TearDownTestSuite.
    static inline std::shared_ptr<Certificado> cert_;
    fs::path pasta_;
    std::unique_ptr<ProcessoSimulador> sim_;
    std::unique_ptr<WebServicesNFe> ws_;
};

}  // namespace

TEST_F(Eventos, CancelamentoRegistradoUmaVezComProcEventoValidoEConsultaCancelada) {
    const ProtocoloNFe prot = autorizar(10);
    ASSERT_EQ(prot.cStat, 100);
    const EventoNFe e = cancelamento(prot);
    const std::string assinado = assinarEvento(e, *cert_);
    // "ID", six digits of event type, 44 of key and two of sequence: 2 + 6 + 44 + 2 = 54.
    EXPECT_EQ(e.id().size(), 54u);
    // Checked before sending, so a malformed envelope shows up here with the validator's message
    // and not as a refusal by the simulator.
    EXPECT_EQ(errosDeSchema(montarEnvEvento(assinado, "1"), "envEventoCancNFe_v1.00.xsd"), "");

    const ResultadoEvento r = enviarEvento(*ws_, e, assinado, pastaSchemas());
    // 128 is the status of the batch as a whole; the fate of the event itself is in retEvento,
    // where 135 means registered.
    EXPECT_EQ(r.cStat, 128);
    ASSERT_EQ(r.retEvento.cStat, 135) << r.retEvento.xMotivo;
    EXPECT_EQ(r.retEvento.chNFe, prot.chNFe);
    EXPECT_EQ(r.retEvento.nProt.size(), 15u);
    EXPECT_EQ(errosDeSchema(r.procEventoNFe, "procEventoCancNFe_v1.00.xsd"), "");
    // The event inside the pair still carries a signature that verifies.
    auto doc = lerXmlSeguro(r.procEventoNFe);
    ASSERT_TRUE(doc);
    // The pair holds the event and the answer side by side, so the search starts at the children
    // of the root. An empty text from the verifier means that the signature holds.
    xmlNodePtr evento = procurarElemento(xmlDocGetRootElement(doc.get())->children, "evento");
    VerificadorAssinatura verificador(certificados().pasta / "ca.pem");
    EXPECT_EQ(verificador.verificar(doc.get(), evento, "infEvento"), "");
    // Exchange files under the key, the event type and the sequence.
    const std::string prefixo = prot.chNFe + "-110111-01";
    EXPECT_EQ(errosDeSchema(ler(pasta_ / "Danfes" / (prefixo + "-ped-eve.xml")), "envEventoCancNFe_v1.00.xsd"), "");
    EXPECT_NE(ler(pasta_ / "Danfes" / (prefixo + "-eve.xml")).find("<cStat>135</cStat>"), std::string::npos);

    // The authority now reports the document cancelled, with the event.
    std::vector<DocumentoNFe> nenhum;
    // The query goes by key alone, with no document in the list. After the cancellation the
    // protocol reported is the event's, no longer that of the authorisation.
    EXPECT_TRUE(ws_->consulta(nenhum, prot.chNFe));
    EXPECT_EQ(ws_->resultadoConsulta().cStat, 101);
    EXPECT_TRUE(ws_->resultadoConsulta().temEventos);
    EXPECT_EQ(ws_->resultadoConsulta().Protocolo, r.retEvento.nProt);

    // A second cancellation: the same event is a duplicate; another sequence finds no
    // authorised document; the client builds no pair for either.
    const ResultadoEvento repetido = enviar(e);
    EXPECT_EQ(repetido.retEvento.cStat, 573);
    EXPECT_EQ(repetido.retEvento.xMotivo, "Rejeicao: Duplicidade de Evento");
    EXPECT_TRUE(repetido.procEventoNFe.empty());
    EXPECT_EQ(enviar(cancelamento(prot, 2)).retEvento.cStat, 580);
}

TEST_F(Eventos, CancelamentoRecusadoPelaAutoridade) {
    const ProtocoloNFe prot = autorizar(20);
    // Each case changes one thing in an otherwise acceptable cancellation: the protocol, the key
    // or the deadline. A deadline of 0 minutes leaves no time to cancel.
    struct Caso {
        const char* nome;
        std::function<void(EventoNFe&)> alterar;
        int prazoMinutos;
        int cStat;
    } casos[] = {
        {"protocolo de outra nota", [](EventoNFe& e) { e.nProt = "143260000009999"; }, 30, 222},
        {"chave que a autoridade não conhece", [](EventoNFe& e) {
             // Note 21 is never authorised in this test, so its key is well formed but unknown to
             // the simulator.
             ParametrosNFe p;
             p.nNF = 21;
             e.chNFe = chaveNFe(p);
         }, 30, 217},
        {"fora do prazo", [](EventoNFe&) {}, 0, 501},
    };
    for (const auto& c : casos) {
        // Rewritten for each case, because the zero deadline of one would otherwise carry over to
        // what follows.
        std::ofstream(pasta_ / "sim" / "prazo-cancelamento") << c.prazoMinutos;
        EventoNFe e = cancelamento(prot);
        c.alterar(e);
        const ResultadoEvento r = enviar(e);
        EXPECT_EQ(r.retEvento.cStat, c.cStat) << c.nome << ": " << r.retEvento.xMotivo;
        EXPECT_FALSE(r.registrado()) << c.nome;
    }
    // Back within the deadline the same document is cancelled.
    std::ofstream(pasta_ / "sim" / "prazo-cancelamento") << 30;
    // The event still has sequence 1. Its acceptance shows that the refused attempts left nothing
    // registered, or the answer would be 573 for a duplicate.
    EXPECT_EQ(enviar(cancelamento(prot)).retEvento.cStat, 135);
}

TEST_F(Eventos, SubstituicaoExigeAChaveReferenciadaAutorizada) {
    const ProtocoloNFe contingencia = autorizar(30);
    EventoNFe e = cancelamento(contingencia);
    // The changed type calls for the author's agency, the application version and the key of the
    // note that replaces this one.
    e.tpEvento = kEventoCancelamentoSubstituicao;
    e.cOrgaoAutor = 43;
    e.verAplic = "tKavlo 1.0";
    ParametrosNFe outra;
    outra.nNF = 31;
    e.chNFeRef = chaveNFe(outra);  // not authorised yet
    EXPECT_EQ(errosDeSchema(montarEnvEvento(assinarEvento(e, *cert_), "1"), "envEventoCancSubst_v1.00.xsd"), "");
    // The envelope has just passed the schema, so this refusal comes from the state of note 31 and
    // not from the form of the request.
    EXPECT_EQ(enviar(e).retEvento.cStat, 494);

    ASSERT_EQ(autorizar(31).cStat, 100);
    // The very same event is sent again; only the authorisation of note 31 has changed in between.
    const ResultadoEvento r = enviar(e);
    ASSERT_EQ(r.retEvento.cStat, 135) << r.retEvento.xMotivo;
    EXPECT_EQ(errosDeSchema(r.procEventoNFe, "procEventoCancSubst_v1.00.xsd"), "");
    EXPECT_NE(r.procEventoNFe.find("<chNFeRef>" + e.chNFeRef + "</chNFeRef>"), std::string::npos);
}

TEST_F(Eventos, InutilizacaoDeLacunaEFaixaComNumeroAutorizado) {
    // Number 5 bounds the gap: 2 to 4 are free to void, while a range that holds 5 is not.
    ASSERT_EQ(autorizar(5).cStat, 100);

    const ResultadoInutilizacao lacuna = inutilizarFaixa(2, 4);
    ASSERT_EQ(lacuna.cStat, 102) << lacuna.xMotivo;
    EXPECT_EQ(lacuna.nProt.size(), 15u);
    EXPECT_EQ(errosDeSchema(lacuna.procInutNFe, "procInutNFe_v4.00.xsd"), "");
    // State and year, CNPJ, model, series, first and last number, padded to fixed widths: 4 + 14 +
    // 2 + 3 + 9 + 9 = 41 digits.
    const std::string prefixo = std::string("4326") + "11222333000181" + "65" + "001" + "000000002" + "000000004";
    EXPECT_EQ(errosDeSchema(ler(pasta_ / "Danfes" / (prefixo + "-ped-inu.xml")), "inutNFe_v4.00.xsd"), "");

    // The ranges rely on the steps above: 1-3 meets the voided 2-4 in 2 and 3. Range 7-9 is free,
    // so only its year can be refused.
    struct Caso {
        long de, ate;
        int ano;
        int cStat;
    } casos[] = {
        {5, 6, 2026, 241},   // holds the authorised number 5
        {1, 3, 2026, 256},   // overlaps the voided range
        {7, 9, 2099, 453},   // a future year
    };
    for (const auto& c : casos) {
        const ResultadoInutilizacao r = inutilizarFaixa(c.de, c.ate, c.ano);
        EXPECT_EQ(r.cStat, c.cStat) << c.de << "-" << c.ate << ": " << r.xMotivo;
        EXPECT_TRUE(r.procInutNFe.empty());
    }
    // A voided number can no longer be authorised.
    EXPECT_EQ(autorizar(3).cStat, 206);
}
