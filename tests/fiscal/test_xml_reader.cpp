/*
 * Loads NF-e text and files into the model and checks both the values read and the behaviour on
 * bad input. Valid cases use sample files and a rich document that XmlCompleto generates with the
 * writer, so reader and writer are tested against each other. The fixture's list, notas, receives
 * the loaded items; loading appends, which is why tests clear it between documents. The outcomes
 * are true with new items, false when no "</NFe>" is found, or an EFiscalError that leaves the
 * list as it was.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "core/erro.hpp"
#include "exemplo_nfce.hpp"
#include "model/nota_fiscal.hpp"

using namespace tkavlo::fiscal;
namespace fs = std::filesystem;

namespace {

std::string Amostra(const char* nome) { return std::string(TKAVLO_SAMPLES_DIR) + "/" + nome; }

class Leitor : public ::testing::Test {
protected:
    // cfg is declared before notas, so it is already constructed when the list receives it.
    Leitor() : notas(cfg) {}
    // Rich document with protocol, signature, QR v1 (CDATA) and most optional groups.
    std::string XmlCompleto() {
        // A separate list keeps notas empty, so tests can count what they loaded themselves.
        NotasFiscais tmp(cfg);
        NotaFiscal& nf = tmp.Add();
        teste::PreencherNfceRica(nf.NFe, CRT::crtRegimeNormal);
        NFe& n = nf.NFe;
        n.ide.indIntermed = 1;
        n.infIntermed = {"01027058000191", "LOJA-123"};
        n.emit.IM = "12345";
        n.emit.CNAE = "4711302";
        n.dest.EnderDest.xLgr = "RUA A";
        n.dest.EnderDest.nro = "1";
        n.dest.EnderDest.xBairro = "CENTRO";
        n.dest.EnderDest.cMun = 4314902;
        n.dest.EnderDest.xMun = "PORTO ALEGRE";
        n.dest.EnderDest.UF = "RS";
        n.dest.email = "cliente@exemplo.com";
        n.det[1].prod.indEscala = "S";
        n.det[2].infAdProd = "Produto pesado";
        n.det[0].imposto.icms.vFCP = 0.24;
        n.det[0].imposto.icms.pFCP = 1;
        n.pag.detPag[1].CNPJ = "01027058000191";
        n.infAdic.obsCont.push_back({"Vendedor", "JOAO"});
        n.infRespTec.idCSRT = 1;
        n.infRespTec.hashCSRT = "aWv6LeEM4X6u4+qBI2OYZ8grigw=";
        // The version 1 address contains "&", which the writer puts in a CDATA section, so the
        // round trip covers that form too.
        n.infNFeSupl.qrCode = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43230111222333000181650010000001241000123457"
                              "&nVersao=100&tpAmb=1&cIdToken=000001&cHashQRCode=5F5722EA039414DADD3E3875E3D03BB2825B0F4B";
        n.infNFeSupl.urlChave = "www.sefaz.rs.gov.br/nfce/consulta";
        n.signature.DigestValue = "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=";
        n.signature.SignatureValue = "c2lnbmF0dXJl";
        n.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
        // With the protocol filled, the writer wraps the NFe in nfeProc and adds protNFe after it.
        n.procNFe.tpAmb = TpAmb::taProducao;
        n.procNFe.verAplic = "RS20230101";
        n.procNFe.chNFe = "43230111222333000181650010000001241000123457";
        n.procNFe.dhRecbto = DataHora::De(2023, 1, 15, 10, 20, 35);
        n.procNFe.dhRecbto.offsetMinutos = -180;
        n.procNFe.nProt = "143230000000001";
        n.procNFe.cStat = 100;
        n.procNFe.xMotivo = "Autorizado o uso da NF-e";
        return nf.GerarXML();
    }
    // Returns the message of the failure, or "sem erro" when the load did not throw, which
    // includes a load that found nothing.
    std::string Erro(std::string_view texto) {
        try {
            notas.LoadFromString(texto);
        } catch (const EFiscalError& e) {
            return e.what();
        }
        return "sem erro";
    }
    Configuracoes cfg;
    NotasFiscais notas;
};

}  // namespace

TEST_F(Leitor, AmostrasDeOutrosProgramas) {
    // xProd2 is null for documents with a single item; nProt "" and cStat 0 stand for a document
    // without a protocol.
    struct Caso { const char* arquivo; const char* id; std::size_t itens; const char* xProd2; Decimal4 vNF;
                  const char* tPag; const char* nProt; int cStat; bool assinado; };
    const Caso casos[] = {
        {"sped-da__nfce112_2.xml", "NFe41200323285089000185650010000013051817822496", 4, "Gelato Grande", Decimal4(30), "19",
         "141200000160021", 150, true},
        {"sped-nfe__exemplo_xml_envia_lote_modelo_65.xml", "NFe43211105730928000145650010000002401717268120", 1, nullptr,
         Decimal4(1), "01", "", 0, true},
        {"sped-nfe__nfce_com_qrcode.xml", "NFe29181033657677000156650010001654399001654399", 2,
         "(292 - BAH0031D) -ROLAMENTO RODA DIANTEIRO SEM ABS UN", Decimal4(150), "04", "", 0, true},
        {"sped-nfe__nfe_layout4_com_prot.xml", "NFe43180906929383000163550010000000261000010301", 1, nullptr, Decimal4(500),
         "01", "143180006932433", 100, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.arquivo);
        // Without this the next file would be added after the previous one and notas[0] would
        // still be the old document.
        notas.Clear();
        ASSERT_TRUE(notas.LoadFromFile(Amostra(c.arquivo)));
        ASSERT_EQ(notas.Count(), 1u);
        NotaFiscal& nf = notas[0];
        EXPECT_EQ(nf.NFe.infNFe.ID, c.id);
        EXPECT_EQ(nf.NomeArq, Amostra(c.arquivo));
        ASSERT_EQ(nf.NFe.det.size(), c.itens);
        // The check also prevents reading det[1] of a document that has only one item.
        if (c.xProd2) {
            EXPECT_EQ(nf.NFe.det[1].prod.xProd, c.xProd2);
        }
        EXPECT_EQ(nf.NFe.total.icmsTot.vNF, c.vNF);
        ASSERT_FALSE(nf.NFe.pag.detPag.empty());
        EXPECT_EQ(nf.NFe.pag.detPag[0].tPag, c.tPag);
        // In these samples the first payment covers the whole total, so vNF serves for both
        // checks.
        EXPECT_EQ(nf.NFe.pag.detPag[0].vPag, c.vNF);
        EXPECT_EQ(nf.NFe.procNFe.nProt, c.nProt);
        EXPECT_EQ(nf.NFe.procNFe.cStat, c.cStat);
        EXPECT_EQ(!nf.XMLAssinado().empty(), c.assinado);
        // Whatever stood at the start of the file, the stored text begins with the UTF-8
        // declaration.
        EXPECT_EQ(nf.XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    }
    // details of the PR sample
    notas.Clear();
    notas.LoadFromFile(Amostra("sped-da__nfce112_2.xml"));
    const NFe& n = notas[0].NFe;
    EXPECT_EQ(n.ide.dEmi.FormatarDataHoraTZ(), "2020-03-11T15:32:17-03:00");
    EXPECT_EQ(n.emit.CNPJCPF, "23285089000185");
    EXPECT_EQ(n.dest.xNome, "Lumer Informática Serviços Digitais LTDA");
    EXPECT_EQ(n.det[0].imposto.icms.CSOSN, "500");
    EXPECT_EQ(n.det[0].prod.qCom, Decimal4(1));
    EXPECT_DOUBLE_EQ(n.det[0].prod.vUnCom, 12.0);
    EXPECT_EQ(n.procNFe.dhRecbto.FormatarDataHoraTZ(), "2020-03-11T15:32:20-03:00");
    EXPECT_FALSE(n.infNFeSupl.qrCode.empty());
    // A SHA-1 digest has 20 bytes, and base64 turns them into 28 characters.
    EXPECT_EQ(n.signature.DigestValue.size(), 28u);
}

TEST_F(Leitor, IdaEVoltaReproduzOTexto) {
    std::string xml = XmlCompleto();
    // Confirms that the optional group is really in the text before the comparison; if the writer
    // had dropped it, the round trip would still match and prove less.
    ASSERT_NE(xml.find("</pag><infIntermed><CNPJ>01027058000191</CNPJ><idCadIntTran>LOJA-123</idCadIntTran>"),
              std::string::npos);
    ASSERT_TRUE(notas.LoadFromString(xml));
    NotaFiscal& nf = notas[0];
    EXPECT_EQ(nf.XMLOriginal(), xml);
    EXPECT_EQ(nf.XMLAssinado(), xml);
    EXPECT_EQ(nf.NFe.procNFe.nProt, "143230000000001");
    // Regenerating from the model alone must give the same text, so a field the reader skips or a
    // different decimal format shows up here.
    EXPECT_EQ(nf.GerarXML(), xml);
    EXPECT_TRUE(nf.SemAlertas()) << nf.Alertas;
}

TEST_F(Leitor, VariosDocumentosNoMesmoArquivo) {
    std::string proc = XmlCompleto();
    NotaFiscal& simples = notas.Add();
    teste::PreencherNfceRica(simples.NFe);
    // A different number tells the third document apart from the two copies before it.
    simples.NFe.ide.nNF = 125;
    std::string bare = simples.GerarXML();
    notas.Clear();
    fs::path arq = fs::temp_directory_path() / "tkavlo_varios.xml";
    // Two documents with a protocol and one bare NFe, separated by line breaks. The stream closes
    // with this statement, so the file is complete before it is loaded.
    std::ofstream(arq) << proc << "\n\n" << proc << "\n" << bare << "\n";
    ASSERT_TRUE(notas.LoadFromFile(arq.string()));
    ASSERT_EQ(notas.Count(), 3u);
    EXPECT_EQ(notas[0].NomeArq, arq.string());
    EXPECT_EQ(notas[1].NomeArq, arq.string());
    EXPECT_EQ(notas[1].NFe.procNFe.cStat, 100);
    EXPECT_EQ(notas[2].NFe.ide.nNF, 125);
    // The protocol of the preceding document must not carry over to the bare NFe.
    EXPECT_TRUE(notas[2].NFe.procNFe.nProt.empty());
    fs::remove(arq);
}

TEST_F(Leitor, EntidadesECodificacoes) {
    std::string xml = XmlCompleto();
    std::string comEntidade = xml;
    // ccedil and atilde are HTML names that XML does not predefine, so the reader has to resolve
    // them itself. Only the 12 letters are replaced, and " 2L" stays.
    comEntidade.replace(comEntidade.find("REFRIGERANTE"), 12, "Refrigera&ccedil;&atilde;o &amp; &#45;");
    ASSERT_TRUE(notas.LoadFromString(comEntidade));
    EXPECT_EQ(notas[0].NFe.det[1].prod.xProd, "Refrigeração & - 2L");

    // The UTF-8 declaration is 38 characters long; it is cut off and one naming ISO-8859-1 takes
    // its place.
    std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + xml.substr(38);
    latin1.replace(latin1.find("REFRIGERANTE"), 12, "Cora\xE7\xE3o");
    notas.Clear();
    ASSERT_TRUE(notas.LoadFromString(latin1));
    EXPECT_EQ(notas[0].NFe.det[1].prod.xProd, "Coração 2L");
    // The text is kept converted, so its declaration must name UTF-8 and no longer the encoding of
    // the input.
    EXPECT_EQ(notas[0].XMLOriginal().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
}

TEST_F(Leitor, EntradaRuimDaMensagemClara) {
    std::string xml = XmlCompleto();
    // Latin-1 bytes under a declaration that says UTF-8.
    std::string semLatin = xml;
    semLatin.replace(semLatin.find("REFRIGERANTE"), 12, "Cora\xE7\xE3o");
    // libxml2 checks an element's attributes for duplicates pairwise: minutes for this one.
    std::string muitosAtributos = xml;
    std::string atributos;
    // 80000 attributes would mean about 3.2 billion comparisons, so the reader has to refuse the
    // element before the parser gets to it.
    for (int i = 0; i < 80000; ++i) atributos += " a" + std::to_string(i) + "=\"\"";
    // The attributes go right after the element name: 8 characters for "<infAdic", or 4 for "<ide"
    // when that group is absent.
    muitosAtributos.insert(muitosAtributos.find("<infAdic") != std::string::npos ? muitosAtributos.find("<infAdic") + 8
                                                                                  : muitosAtributos.find("<ide") + 4,
                           atributos);
    struct Caso { std::string entrada; const char* inicio; };
    // The inputs all contain "</NFe>"; without it the load would return false before reaching the
    // check being tested. The 50 MB case is over the limit because the document follows the
    // blanks.
    const Caso casos[] = {
        {"<NFe><infNFe></NFe>", "XML mal formado: "},
        {"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"></NFe>", "XML não é uma NF-e"},
        {"<NFe><infNFe Id=\"NFe1\"></infNFe></NFe>", "XML inválido: grupo <ide>"},
        {semLatin, "O XML não está codificado em UTF-8"},
        {"<?xml version=\"1.0\" encoding=\"X-NADA\"?><NFe/></NFe>", "Codificação de caracteres não suportada"},
        {"<!DOCTYPE NFe [<!ENTITY a \"aaaa\">]><NFe><infNFe>&a;</infNFe></NFe>", "XML inválido: declarações DOCTYPE"},
        {std::string(50u * 1024u * 1024u, ' ') + xml, "Arquivo XML muito grande (50 MB)"},
        {muitosAtributos, "XML inválido: um elemento tem atributos demais"},
    };
    for (const Caso& c : casos) {
        std::string e = Erro(c.entrada);
        // Only the beginning is compared, so a message may end in details of its own.
        EXPECT_EQ(e.rfind(c.inicio, 0), 0u) << e;
        // A failed load must not leave a partly filled item behind.
        EXPECT_EQ(notas.Count(), 0u);
    }
    // without "</NFe>": nothing loaded, false, even when other items exist
    EXPECT_FALSE(notas.LoadFromString(""));
    EXPECT_FALSE(notas.LoadFromString(xml.substr(0, xml.size() / 2)));
    notas.LoadFromString(xml);
    EXPECT_FALSE(notas.LoadFromString("<NFe>"));
    EXPECT_EQ(notas.Count(), 1u);
    // A file that cannot be read is an error, unlike text without a document, which only returns
    // false.
    EXPECT_THROW(notas.LoadFromFile("/nao/existe.xml"), EFiscalError);
}

TEST_F(Leitor, TextoTruncadoOuCorrompidoNuncaDerruba) {
    // Every outcome must be "loaded", "nothing found" or an EFiscalError; anything else
    // (another exception, a crash) fails the test.
    std::string xml = XmlCompleto();
    // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    std::mt19937 rng(42);
    auto tentar = [&](const std::string& t) {
        std::size_t antes = notas.Count();
        try {
            bool ok = notas.LoadFromString(t);
            // True is allowed only when the list grew, and false only when it did not.
            EXPECT_EQ(ok, notas.Count() > antes);
        } catch (const EFiscalError& e) {
            EXPECT_EQ(notas.Count(), antes);
            EXPECT_GT(std::string(e.what()).size(), 0u);
        }
    };
    // A cut is made at every seventh byte. Adding "</NFe>" at random lets about half of the pieces
    // get past the search for the closing tag and reach the parser.
    for (std::size_t corte = 0; corte < xml.size(); corte += 7) tentar(xml.substr(0, corte) + (rng() % 2 ? "</NFe>" : ""));
    for (int i = 0; i < 300; ++i) {
        std::string t = xml;
        // Five bytes are overwritten, with zero and invalid UTF-8 among the possible values; the
        // same position may be drawn twice.
        for (int k = 0; k < 5; ++k) t[rng() % t.size()] = static_cast<char>(rng() % 256);
        tentar(t);
    }
}
