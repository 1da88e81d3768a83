// The simulator's request parser, without HTTP: hostile requests are refused before any work,
// and what it echoes back stays text.
#include <gtest/gtest.h>

#include "KitTeste.h"
#include "Simulador.h"
#include "fiscal/exchange/Soap.h"

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;

namespace {

std::string envelope(const std::string& prologo, const std::string& mensagem) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + prologo +
           "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body><nfeDadosMsg "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">" + mensagem +
           "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

std::string status(const std::string& cUF) {
    return "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>" + cUF +
           "</cUF><xServ>STATUS</xServ></consStatServ>";
}

class Simulador : public ::testing::Test {
protected:
    void SetUp() override {
        sefazsim::ConfigSimulador cfg;
        cfg.schemas = pastaSchemas();
        cfg.caClientes = certificados().pasta / "ca.pem";
        cfg.dados = pastaTemporaria("sim-requisicoes");
        sim_ = std::make_unique<sefazsim::Simulador>(cfg);
    }
    std::unique_ptr<sefazsim::Simulador> sim_;
};

}  // namespace

TEST_F(Simulador, RequisicoesHostisSaoRecusadasAntesDeQualquerTrabalho) {
    std::string cascata = "<!DOCTYPE r [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        cascata += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) cascata += "&l" + std::to_string(i - 1) + ";";
        cascata += "\">";
    }
    cascata += "]>";
    std::string atributos = "<a";
    for (int i = 0; i < 80000; ++i) atributos += " a" + std::to_string(i) + "=\"\"";
    atributos += "/>";
    std::string profundo;
    for (int i = 0; i < 100000; ++i) profundo += "<a>";
    for (int i = 0; i < 100000; ++i) profundo += "</a>";
    struct Caso {
        std::string nome, corpo;
        int statusHttp;
    } casos[] = {
        {"entidades em cascata", envelope(cascata, status("&l9;")), 500},
        {"entidade externa", envelope("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>", status("&e;")), 500},
        {"DOCTYPE sem entidades", envelope("<!DOCTYPE soap12:Envelope>", status("43")), 500},
        {"aninhamento profundo", envelope("", status("43") + profundo), 500},
        {"milhares de atributos", envelope("", atributos + status("43")), 500},
        {"corpo acima do limite", envelope("", status("43") + "<!--" + std::string(1024 * 1024, 'x') + "-->"), 413},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const sefazsim::Resposta r = sim_->atender("/ws/NFeStatusServico4", caso.corpo);
        EXPECT_EQ(r.statusHttp, caso.statusHttp);
        EXPECT_NE(r.corpo.find("<soap:Fault>"), std::string::npos) << r.corpo.substr(0, 300);
        EXPECT_EQ(r.corpo.find("root:"), std::string::npos);
    }
    // The same request without the hostile part is answered.
    EXPECT_EQ(sim_->atender("/ws/NFeStatusServico4", envelope("", status("43"))).statusHttp, 200);
}

TEST_F(Simulador, ValoresEcoadosContinuamTexto) {
    const std::string injetado = "43&lt;/cUF&gt;&lt;cStat&gt;999";  // the text "43</cUF><cStat>999"
    struct Caso {
        std::string mensagem, elemento;
    } casos[] = {
        {status(injetado), "cUF"},
        {"<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" + injetado +
             "</nRec></consReciNFe>",
         "nRec"},
        {"<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ>"
         "<chNFe>" + injetado + "</chNFe></consSitNFe>",
         "chNFe"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.elemento);
        const sefazsim::Resposta r = sim_->atender("/ws", envelope("", caso.mensagem));
        auto lido = XmlLido::ler(r.corpo);
        ASSERT_TRUE(lido) << r.corpo;
        xmlNodePtr eco = XmlLido::procurar(lido->raiz(), caso.elemento);
        ASSERT_TRUE(eco);
        EXPECT_EQ(XmlLido::texto(eco->parent, caso.elemento), "43</cUF><cStat>999");
        EXPECT_EQ(XmlLido::filhos(eco->parent, "cStat").size(), 1u);
    }
}
