// Signing the writer's own text without parsing it: the digest is taken over the canonical
// form the writer produced, so that form must be byte for byte what a canonicaliser gives.
// Each tricky text is signed both ways and the documents compared; the fast ones must also
// verify with the xmlsec1 command and with the JDK's independent XML-DSig implementation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>

#include "KitTeste.h"
#include "exemplo_nfce.hpp"
#include "fiscal/exchange/Assinador.h"
#include "model/nota_fiscal.hpp"

using namespace tkavlo::fiscal;
namespace kit = tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<exchange::Certificado> Certificado() {
    static auto c = exchange::Certificado::abrirDaPasta(kit::certificados().pasta, kit::certificados().serie,
                                                        kit::certificados().pin);
    return c;
}

void Gravar(const fs::path& arquivo, const std::string& texto) { std::ofstream(arquivo, std::ios::binary) << texto; }

bool ConfereComXmlsec1(const fs::path& arquivo) {
    return kit::executar("xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" +
                         (kit::certificados().pasta / "ca.pem").string() + "' '" + arquivo.string() + "' >/dev/null 2>&1");
}

// Verdict of the JDK's verifier per file ("OK" or the failure), in one run of the JVM.
std::map<std::string, std::string> VeredictosDoJdk(const std::vector<fs::path>& arquivos) {
    std::string comando = "java '" + std::string(TKAVLO_VERIFICADOR_JDK) + "'";
    for (const auto& a : arquivos) comando += " '" + a.string() + "'";
    std::map<std::string, std::string> r;
    FILE* p = popen((comando + " 2>&1").c_str(), "r");
    if (!p) return r;
    char linha[4096];
    while (fgets(linha, sizeof linha, p)) {
        std::string l(linha);
        while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
        const std::size_t espaco = l.find(' ');
        if (espaco != std::string::npos) r[l.substr(0, espaco)] = l.substr(espaco + 1);
    }
    pclose(p);
    return r;
}

struct Caso {
    const char* nome;
    bool retirarAcentos;
    std::function<void(NFe&)> mudar;
};

const std::vector<Caso>& Casos() {
    static const std::vector<Caso> casos = {
        {"acentos dobrados", true, [](NFe& n) { n.det[0].prod.xProd = "Pão de Queijo Ç À ÿ"; }},
        {"acentos mantidos", false,
         [](NFe& n) {
             n.det[0].prod.xProd = "Pão de Queijo Ç À ÿ €";
             n.infAdic.infCpl = "Açúcar, café e maçã";
         }},
        {"e comercial e menor", true, [](NFe& n) { n.det[0].prod.xProd = "Arroz & Feijão <5kg>"; }},
        {"aspas no texto", false,
         [](NFe& n) {
             n.det[0].prod.xProd = "Copo \"Americano\" d'água";
             n.emit.xFant = "Bar do \"Zé\"";
         }},
        {"quebras de linha e tabulação", false,
         [](NFe& n) { n.infAdic.infCpl = "linha 1\r\nlinha 2\rlinha\t3\n"; }},
        {"fim de CDATA no texto", true, [](NFe& n) { n.det[1].prod.xProd = "a]]>b"; }},
        {"atributo com aspas, menor, maior e e comercial", false,
         [](NFe& n) {
             n.infAdic.obsCont.push_back({"Ref \"A\" <b> & 'c'", "texto & <mais> \"isto\""});
             n.infAdic.obsFisco.push_back({"Campo\t'1'", "x > y"});
         }},
        {"campo obrigatório vazio", true, [](NFe& n) { n.det[0].prod.cProd = ""; }},
    };
    return casos;
}

class AssinaturaCanonica : public ::testing::Test {
protected:
    // The writer's text of the rich NFC-e with `caso` applied (not yet signed).
    static void Preparar(NotaFiscal& nf, const Caso& caso) {
        teste::PreencherNFCeRica(nf.NFe);
        caso.mudar(nf.NFe);
        nf.GerarXML();
    }
};

}  // namespace

TEST_F(AssinaturaCanonica, TextosDificeisAssinadosSemReleituraIguaisAosCanonizadosPelaLibxml2) {
    const fs::path pasta = kit::pastaTemporaria("assinatura-canonica");
    std::vector<fs::path> arquivos;
    for (std::size_t i = 0; i < Casos().size(); ++i) {
        const Caso& caso = Casos()[i];
        SCOPED_TRACE(caso.nome);
        Configuracoes cfg;
        cfg.Gerador.retirarAcentos = caso.retirarAcentos;
        NotaFiscal nf(cfg);
        Preparar(nf, caso);
        const std::string semAssinatura = nf.XMLOriginal();

        nf.AssinarInfNFe(*Certificado());
        nf.GerarXML();
        const std::string rapido = nf.XMLOriginal();
        const std::string lento = exchange::assinarXml(semAssinatura, *Certificado());
        EXPECT_EQ(nf.NFe.signature.DigestValue, exchange::lerAssinatura(lento).digestValue);
        EXPECT_TRUE(rapido == lento) << "o documento assinado sem releitura difere do assinado pela libxml2";

        const fs::path arquivo = pasta / ("caso" + std::to_string(i) + ".xml");
        Gravar(arquivo, rapido);
        EXPECT_TRUE(ConfereComXmlsec1(arquivo));
        arquivos.push_back(arquivo);
    }
    // A changed text must fail in the JDK too, or its OKs prove nothing.
    NotaFiscal nf(Configuracoes{});
    Preparar(nf, Casos()[0]);
    nf.AssinarInfNFe(*Certificado());
    std::string alterado = nf.GerarXML();
    alterado.replace(alterado.find("<vNF>"), 6, "<vNF>9");
    const fs::path arquivoAlterado = pasta / "alterado.xml";
    Gravar(arquivoAlterado, alterado);
    arquivos.push_back(arquivoAlterado);

    const auto veredictos = VeredictosDoJdk(arquivos);
    for (std::size_t i = 0; i < Casos().size(); ++i)
        EXPECT_EQ(veredictos.count(arquivos[i].string()) ? veredictos.at(arquivos[i].string()) : "(sem resposta)", "OK")
            << Casos()[i].nome;
    ASSERT_TRUE(veredictos.count(arquivoAlterado.string()));
    EXPECT_NE(veredictos.at(arquivoAlterado.string()), "OK");
}

// A text set from outside is not the writer's: it is canonicalised, whatever form it has.
// Written differently (entities for quotes, empty elements closed short, attributes in
// another order, line breaks) it is the same document and must get the same digest.
TEST_F(AssinaturaCanonica, TextoDeForaECanonizadoComOMesmoResumo) {
    Configuracoes cfg;
    cfg.Gerador.retirarAcentos = false;
    NotaFiscal nf(cfg);
    Preparar(nf, Casos()[3]);  // quotes in the text
    nf.NFe.det[0].prod.cProd = "";  // an empty element
    nf.GerarXML();
    nf.AssinarInfNFe(*Certificado());
    const std::string resumo = nf.NFe.signature.DigestValue;

    std::string outraForma = nf.XMLOriginal();
    auto trocar = [&outraForma](const std::string& de, const std::string& para) {
        const std::size_t p = outraForma.find(de);
        ASSERT_NE(p, std::string::npos) << de;
        outraForma.replace(p, de.size(), para);
    };
    trocar("\"Americano\"", "&quot;Americano&#34;");
    trocar("d'água", "d&#39;água");
    trocar("<cProd></cProd>", "<cProd/>");
    trocar("<infNFe versao=\"4.00\" Id=\"" + nf.NFe.infNFe.ID + "\">",
           "<infNFe  Id=\"" + nf.NFe.infNFe.ID + "\"\n versao='4.00'>");
    nf.SetXMLOriginal(outraForma);
    nf.NFe.signature = {};
    nf.AssinarInfNFe(*Certificado());
    EXPECT_EQ(nf.NFe.signature.DigestValue, resumo);

    // and a real change is seen: the digest is not a constant
    trocar("Americano", "Americana");
    nf.SetXMLOriginal(outraForma);
    nf.AssinarInfNFe(*Certificado());
    EXPECT_NE(nf.NFe.signature.DigestValue, resumo);
}
