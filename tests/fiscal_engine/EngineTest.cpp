// NFeEngine over the exchange layer, against sefaz-sim over real TLS: a rich NFC-e built with
// the document model is signed, validated, sent, authorised and stored as nfeProc.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "KitTeste.h"
#include "core/erro.hpp"
#include "core/texto.hpp"
#include "engine.hpp"
#include "exemplo_nfce.hpp"

using namespace tkavlo::fiscal;
namespace kit = tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes unchanged, so the result can be compared exactly with text held in
// memory. A file that can't be opened gives an empty string, not an error.
std::string Ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Single quotes stop the shell from splitting or expanding the text. The text itself must
// therefore contain no single quote.
std::string Aspas(const fs::path& p) { return "'" + p.string() + "'"; }

// Fixture that gives each test its own folder and an engine configured for the simulator. The
// members are public because the table in ErrosAntesDaRede reaches them through an Engine&, which
// a test class derived from the fixture could not do with protected ones.
class Engine : public ::testing::Test {
public:
    void SetUp() override {
        const std::string nome = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        home_ = kit::pastaTemporaria("engine-" + nome);
        const kit::Certificados& c = kit::certificados();
        // A reference, so the assignments below change the engine's own settings and not a copy.
        Configuracoes& k = eng_.Configuracoes;
        k.pastaInstalacao = home_.string();  // NFeServicos.ini of the simulator goes here
        k.pathSchemas = kit::pastaSchemas().string();
        k.Certificados.pasta = c.pasta.string();
        k.Certificados.NumeroSerie = c.serie;
        k.Certificados.Senha = c.pin;
        k.WebServices.UF = "RS";
        // The same CA file is what AssinaturaConfere trusts for signatures.
        k.WebServices.caBundle = (c.pasta / "ca.pem").string();
        k.WebServices.salvar = true;
        k.Geral.ambiente = TpAmb::taHomologacao;
        k.Geral.SetCSC("0123456789ABCDEF0123456789ABCDEF0123");
        k.Geral.SetIdCSC("1");
        // The tests expect documents in an NFCe subfolder of this path and the exchange files
        // directly in it.
        k.Arquivos.pathSalvar = (home_ / "Danfes" / "202301").string();
        k.Arquivos.pathNFe = k.Arquivos.pathSalvar;
        k.Arquivos.adicionarLiteral = true;
        // Records the number instead of printing, so a test can tell whether and how often a note
        // was printed.
        eng_.Imprimir = [this](NotaFiscal& nf) { impressas_.push_back(nf.NFe.ide.nNF); };
    }

    // Starts the simulator and points the RS homologation services at it.
    void Simulador(const std::string& cenario = "100") {
        // Started before the ini is written, because its url() goes into the three service
        // entries.
        sim_ = std::make_unique<kit::ProcessoSimulador>(home_ / "sim", cenario);
        std::ofstream ini(home_ / "NFeServicos.ini");
        // The section name has to agree with the UF and the environment set in SetUp. The two URL-
        // entries are not contacted here: they only supply text for the QR code group, and
        // urlChave is later compared with the last one.
        ini << "[NFCe_RS_H]\nNFeAutorizacao_4.00=" << sim_->url() << "\nNFeRetAutorizacao_4.00=" << sim_->url()
            << "\nNfeConsultaProtocolo_4.00=" << sim_->url()
            << "\nURL-QRCode_2.00=https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx"
            << "\nURL-ConsultaNFCe_2.00=www.sefaz.rs.gov.br/nfce/consulta\n";
    }

    // Adds a filled note to the engine's collection and returns a reference into it, so tests see
    // what Enviar does to the note. Its tpAmb must match the configured environment, or Enviar
    // refuses it, as the last row of ErrosAntesDaRede shows.
    NotaFiscal& Nota(int nNF = 124) {
        NotaFiscal& nf = eng_.NotasFiscais.Add();
        teste::PreencherNfceRica(nf.NFe);
        nf.NFe.ide.tpAmb = TpAmb::taHomologacao;
        nf.NFe.ide.nNF = nNF;
        return nf;
    }

    // Returns the message of the error that f raises, or a marker text when it raises none, so a
    // missing error can't be mistaken for an empty message. Only EFiscalError is caught; another
    // exception type escapes and fails the test.
    std::string ErroDe(const std::function<void()>& f) {
        try {
            f();
        } catch (const EFiscalError& e) {
            return e.what();
        }
        return "(nenhum erro)";
    }

    // The --id-attr option declares Id of infNFe as an XML identifier. Without a DTD, xmlsec1
    // could not otherwise resolve the signature's "#NFe..." reference.
    bool AssinaturaConfere(const fs::path& arquivo) {
        return kit::executar("xmlsec1 --verify --id-attr:Id infNFe --trusted-pem " +
                             Aspas(kit::certificados().pasta / "ca.pem") + " " + Aspas(arquivo) + " >/dev/null 2>&1");
    }
    // Checks the stored file with xmllint, independently of the engine's own Validar.
    bool SchemaConfere(const fs::path& arquivo, const std::string& xsd) {
        return kit::executar("xmllint --noout --schema " + Aspas(kit::pastaSchemas() / xsd) + " " + Aspas(arquivo) +
                             " >/dev/null 2>&1");
    }

    // Serves as the installation folder: NFeServicos.ini, the saved documents and the simulator's
    // files all go below it.
    fs::path home_;
    NFeEngine eng_;
    // Null until Simulador is called; tests that need no network leave it so.
    std::unique_ptr<kit::ProcessoSimulador> sim_;
    std::vector<int> impressas_;
};

}  // namespace

// One note goes through signing, validation, sending and consultation. Each step works on the note
// and the file left by the step before, so the order matters.
TEST_F(Engine, NFCeDoModeloAssinadaValidaEnviadaAutorizadaComoNfeProc) {
    Simulador("100");
    NotaFiscal& nf = Nota();
    // Called directly to inspect the signed state before sending. Tests that go straight to Enviar
    // rely on it to sign.
    nf.Assinar();
    // signed, saved, QR code and urlChave in infNFeSupl, still verifying after regeneration
    const fs::path arquivo = nf.NomeArq;
    EXPECT_EQ(arquivo.parent_path(), home_ / "Danfes" / "202301" / "NFCe");
    EXPECT_EQ(Ler(arquivo), nf.XMLAssinado());
    EXPECT_EQ(nf.XMLAssinado(), nf.XMLOriginal());
    EXPECT_EQ(nf.NFe.signature.URI, "#" + nf.NFe.infNFe.ID);
    // A SHA-1 digest has 20 bytes; base64 turns each started group of 3 into 4 characters, so 7
    // groups give 28.
    EXPECT_EQ(nf.NFe.signature.DigestValue.size(), 28u);
    // After the key come the QR code version 2, environment 2 for homologation and the CSC
    // identifier 1 given to SetIdCSC.
    EXPECT_NE(nf.NFe.infNFeSupl.qrCode.find("?p=" + SomenteNumeros(nf.NFe.infNFe.ID) + "|2|2|1|"), std::string::npos);
    EXPECT_EQ(nf.NFe.infNFeSupl.urlChave, "www.sefaz.rs.gov.br/nfce/consulta");
    EXPECT_NE(nf.XMLAssinado().find("</infNFe><infNFeSupl><qrCode>"), std::string::npos);
    EXPECT_TRUE(AssinaturaConfere(arquivo));
    EXPECT_NO_THROW(nf.Validar());
    EXPECT_TRUE(nf.ErroValidacao.empty());

    ASSERT_TRUE(eng_.Enviar(1));
    EXPECT_EQ(nf.NFe.procNFe.cStat, 100);
    EXPECT_EQ(nf.NFe.procNFe.nProt.size(), 15u);
    // The protocol carries the digest of the document it authorises, so equality ties it to this
    // very signature.
    EXPECT_EQ(nf.NFe.procNFe.digVal, nf.NFe.signature.DigestValue);
    EXPECT_FALSE(nf.NFe.procNFe.dhRecbto.Vazia());
    EXPECT_EQ(eng_.WebServices().ResultadoEnviar().Protocolo, nf.NFe.procNFe.nProt);
    EXPECT_EQ(impressas_, std::vector<int>{124});
    // Read again because Enviar rewrites the same file: the signed NFe is now wrapped in nfeProc
    // together with its protocol.
    const std::string noDisco = Ler(arquivo);
    EXPECT_EQ(noDisco, nf.XMLOriginal());
    EXPECT_TRUE(noDisco.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\""));
    EXPECT_TRUE(SchemaConfere(arquivo, "procNFe_v4.00.xsd"));
    // The wrapping must leave infNFe untouched, or the signature made earlier would no longer
    // verify.
    EXPECT_TRUE(AssinaturaConfere(arquivo));
    // The ID is "NFe" followed by the key; keeping only the digits gives the prefix of the
    // exchange files' names.
    const std::string chave = SomenteNumeros(nf.NFe.infNFe.ID);
    for (const char* parte : {"-env-lot.xml", "-pro-lot.xml", "-pro-lot-soap.xml"})
        EXPECT_TRUE(fs::exists(home_ / "Danfes" / "202301" / (chave + parte))) << parte;

    // the finalisation's follow-up: consultation of the collection's document
    ASSERT_TRUE(eng_.Consultar());
    EXPECT_EQ(eng_.WebServices().ResultadoConsulta().cStat, 100);
    EXPECT_EQ(eng_.WebServices().ResultadoConsulta().Protocolo, nf.NFe.procNFe.nProt);
    EXPECT_TRUE(AssinaturaConfere(arquivo));

    // the saved nfeProc reads back with its protocol
    NFeEngine outro;
    // ASSERT stops the test here on failure, before element 0 of an empty collection is accessed.
    ASSERT_TRUE(outro.NotasFiscais.LoadFromFile(arquivo.string()));
    EXPECT_EQ(outro.NotasFiscais[0].NFe.procNFe.nProt, nf.NFe.procNFe.nProt);
}

// A denial is a final answer with a protocol, not an error: Enviar returns true, the file becomes
// nfeProc and the note is printed once.
TEST_F(Engine, UsoDenegado110ContaComoConfirmadoEImprime) {
    Simulador("110");
    NotaFiscal& nf = Nota();
    ASSERT_TRUE(eng_.Enviar(1));
    EXPECT_EQ(nf.NFe.procNFe.cStat, 110);
    EXPECT_EQ(impressas_.size(), 1u);
    EXPECT_TRUE(Ler(nf.NomeArq).find("<nfeProc") != std::string::npos);
}

TEST_F(Engine, RejeicaoLevantaOMotivoNaoImprimeEDeixaOArquivoAssinado) {
    const std::string motivo = "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso";
    // The scenario carries the status code and the reason. The error raised must be the reason
    // alone, without the code.
    Simulador("rejeicao:539:" + motivo);
    NotaFiscal& nf = Nota();
    EXPECT_EQ(ErroDe([&] { eng_.Enviar(1); }), motivo);
    EXPECT_TRUE(impressas_.empty());
    EXPECT_TRUE(nf.NFe.procNFe.nProt.empty());
    const std::string noDisco = Ler(nf.NomeArq);
    // The root is still NFe: a rejected note stays on disk as signed, with no protocol around it.
    EXPECT_TRUE(noDisco.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns="));
    EXPECT_EQ(noDisco.find("protNFe"), std::string::npos);
    EXPECT_TRUE(AssinaturaConfere(nf.NomeArq));
}

TEST_F(Engine, ConsultaDeChaveDesconhecidaDevolveFalsoENaoMudaNada) {
    Simulador("100");
    NotaFiscal& nf = Nota();
    nf.GerarXML();
    // Taken as a copy before the query, because Consultar with a key empties the collection that
    // nf refers into; nf must not be used after that.
    const std::string chave = SomenteNumeros(nf.NFe.infNFe.ID);
    EXPECT_FALSE(eng_.Consultar(chave));
    EXPECT_EQ(eng_.NotasFiscais.Count(), 0u);  // a key empties the collection
    EXPECT_FALSE(exchange::statusProcessado(eng_.WebServices().ResultadoConsulta().cStat));
    EXPECT_FALSE(fs::exists(home_ / "Danfes" / "202301" / "NFCe"));
    // The request is saved even though no document is written.
    EXPECT_TRUE(fs::exists(home_ / "Danfes" / "202301" / (chave + "-ped-sit.xml")));
}

TEST_F(Engine, ErrosAntesDaRede) {
    // no simulator at all: each of these fails before any request
    struct Caso {
        const char* nome;
        // Receives the fixture so that a row can add notes or change the settings.
        std::function<void(Engine&)> preparar;
        // Empty when any error will do, as for the wrong PIN.
        std::string mensagem;
    };
    // The CNPJ rows differ in their check digits. For 112223330001 the rule gives 81, so the
    // ending 82 fails the digit check; 11444777000161 is well formed and so gets as far as the
    // comparison with the certificate.
    const std::vector<Caso> casos = {
        {"sem documento", [](Engine&) {}, "ERRO: Nenhuma NF-e adicionada ao Lote"},
        {"duas NFC-e", [](Engine& t) {
             t.Nota(1);
             t.Nota(2);
         },
         "ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: 2"},
        {"CNPJ de outra empresa", [](Engine& t) { t.Nota().NFe.emit.CNPJCPF = "11444777000161"; },
         "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {"CNPJ com dígito errado", [](Engine& t) { t.Nota().NFe.emit.CNPJCPF = "11222333000182"; },
         "Erro CNPJ Documento: Dígito verificador inválido (11222333000182)"},
        {"PIN errado", [](Engine& t) {
             t.Nota();
             t.eng_.Configuracoes.Certificados.Senha = "errado";
         }, ""},
        {"ambiente diferente", [](Engine& t) {
             t.Nota();
             // Only the setting changes. The note keeps the homologation value from Nota, so the
             // two disagree.
             t.eng_.Configuracoes.Geral.ambiente = TpAmb::taProducao;
         }, "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // All rows share one engine, so the notes, PIN and environment left by the previous row
        // are put back first.
        eng_.NotasFiscais.Clear();
        eng_.Configuracoes.Certificados.Senha = kit::certificados().pin;
        eng_.Configuracoes.Geral.ambiente = TpAmb::taHomologacao;
        caso.preparar(*this);
        const std::string erro = ErroDe([&] { eng_.Enviar(1); });
        if (caso.mensagem.empty()) {
            EXPECT_NE(erro, "(nenhum erro)");
        } else {
            EXPECT_EQ(erro, caso.mensagem);
        }
        // No message may reveal the right PIN, whichever check failed.
        EXPECT_EQ(erro.find(kit::certificados().pin), std::string::npos);
        EXPECT_TRUE(impressas_.empty());
    }
    // the CNPJ and count checks come before signing: nothing was written for them
    EXPECT_EQ(ErroDe([&] { eng_.NotasFiscais.Clear(), eng_.Consultar(); }),
              "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
}

TEST_F(Engine, ValidarDevolveAsMensagensDoSchema) {
    NotaFiscal& nf = Nota();
    // Differs from the default 124, so the number in the message must come from the note.
    nf.NFe.ide.nNF = 77;
    nf.NFe.emit.xNome.clear();  // required
    // Signing does not depend on the schema: the incomplete note is signed and verifies, and only
    // Validar objects.
    nf.Assinar();
    EXPECT_TRUE(AssinaturaConfere(nf.NomeArq));
    const std::string erro = ErroDe([&] { nf.Validar(); });
    EXPECT_TRUE(erro.starts_with("Falha na validação dos dados da nota: 77\n")) << erro;
    EXPECT_EQ(nf.ErroValidacaoCompleto, erro);
    EXPECT_FALSE(nf.ErroValidacao.empty());
    EXPECT_NE(erro.find("xNome"), std::string::npos);
}

#ifdef TKAVLO_NFCE
// The nfce tool with the installation's settings: travek.ini [NFCE]/[CSC], the PIN from the
// environment; assinar, enviar and consultar against the simulator.
TEST_F(Engine, FerramentaNfceAssinaEnviaEConsulta) {
    Simulador("100");
    const kit::Certificados& c = kit::certificados();
    // The temporary stream is closed at the end of the statement, so the tool finds the file
    // complete.
    std::ofstream(home_ / "travek.ini") << "[CSC]\nID_CSC=1\n[NFCE]\nCERTIFICADO_SERIE=" << c.serie
                                        << "\nUF=RS\nAMBIENTE=2\nCERTIFICADOS=" << c.pasta.string()
                                        << "\nCA_BUNDLE=" << (c.pasta / "ca.pem").string() << "\n";
    NotaFiscal& nf = Nota();
    nf.GerarXML();
    const fs::path arquivo = home_ / "nota.xml";
    nf.GravarXML(arquivo.string());
    const std::string chave = SomenteNumeros(nf.NFe.infNFe.ID);
    const fs::path saida = home_ / "saida.txt";
    // Runs the tool and returns whether it succeeded. The PIN and the token travel in the
    // environment, and each call overwrites saida with its own output.
    auto nfce = [&](const std::string& args) {
        return kit::executar("TKAVLO_HOME=" + Aspas(home_) + " TKAVLO_CERTIFICADO_PIN=" + Aspas(c.pin) +
                             " TKAVLO_TOKEN_NFCE=0123456789ABCDEF " + Aspas(TKAVLO_NFCE) + " " + args +
                             " --schemas " + Aspas(kit::pastaSchemas()) + " > " + Aspas(saida) + " 2>&1");
    };

    ASSERT_TRUE(nfce("assinar " + Aspas(arquivo))) << Ler(saida);
    EXPECT_TRUE(AssinaturaConfere(arquivo));
    EXPECT_NE(Ler(arquivo).find("<infNFeSupl><qrCode>"), std::string::npos);

    // The tool works in place: the file signed above is sent and then replaced by its nfeProc.
    ASSERT_TRUE(nfce("enviar " + Aspas(arquivo))) << Ler(saida);
    EXPECT_TRUE(Ler(saida).starts_with("100 - ")) << Ler(saida);
    EXPECT_TRUE(SchemaConfere(arquivo, "procNFe_v4.00.xsd"));
    EXPECT_TRUE(AssinaturaConfere(arquivo));

    ASSERT_TRUE(nfce("consultar " + chave)) << Ler(saida);
    EXPECT_TRUE(Ler(saida).starts_with("100 - ")) << Ler(saida);
    NotaFiscal& nunca = Nota(125);  // a valid key the authority never saw
    nunca.GerarXML();
    EXPECT_FALSE(nfce("consultar " + SomenteNumeros(nunca.NFe.infNFe.ID)));
    // The refusal must come from the authority's answer, not from the tool finding the key
    // malformed.
    EXPECT_EQ(Ler(saida).find("inválida"), std::string::npos) << Ler(saida);

    // no secret in anything written under the installation folder
    for (const auto& e : fs::recursive_directory_iterator(home_)) {
        if (!e.is_regular_file() || e.path().filename() == "travek.ini") continue;
        EXPECT_EQ(Ler(e.path()).find(c.pin), std::string::npos) << e.path();
        // This text is the token and also the start of the CSC set in SetUp, so a leak of either
        // would be found.
        EXPECT_EQ(Ler(e.path()).find("0123456789ABCDEF"), std::string::npos) << e.path();
    }
}
#endif
