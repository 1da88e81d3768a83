/*
 * Generates NFC-e XML from the model and checks its text, the alerts, the cleaning of strings and
 * the files written. Rica adds an example note to the fixture's list; a test changes a few fields,
 * calls GerarXML and searches the result for fragments. GerarXML also writes back to the model:
 * the access key, the check digit and the alerts, which reflect the latest call. The list reads
 * the fixture's cfg when it works, so options changed after a note was added still apply.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "core/erro.hpp"
#include "exemplo_nfce.hpp"
#include "model/nota_fiscal.hpp"
#include "schema/validador.hpp"
#include "xml/limpeza.hpp"

using namespace tkavlo::fiscal;
namespace fs = std::filesystem;

namespace {

class Escritor : public ::testing::Test {
protected:
    Escritor() : notas(cfg) {}
    // Each call adds another note, so a test that calls it in a loop gets a fresh document each
    // time and leaves the earlier ones alone.
    NotaFiscal& Rica(CRT regime = CRT::crtSimplesNacional) {
        NotaFiscal& nf = notas.Add();
        teste::PreencherNFCeRica(nf.NFe, regime);
        return nf;
    }
    // Fragments usually span several tags, so they check the order of elements and the absence of
    // anything between them, not just a value.
    static bool Tem(const std::string& xml, const std::string& parte) { return xml.find(parte) != std::string::npos; }
    Configuracoes cfg;
    NotasFiscais notas;
};

}  // namespace

TEST_F(Escritor, NovoItemTemOsPadroes) {
    NotaFiscal& nf = notas.Add();
    EXPECT_EQ(nf.NFe.ide.modelo, 65);
    EXPECT_EQ(nf.NFe.ide.verProc, "NFeEngine");
    EXPECT_EQ(nf.NFe.emit.EnderEmit.nro, "SEM NUMERO");
    EXPECT_EQ(nf.NFe.dest.EnderDest.cPais, 1058);
    EXPECT_TRUE(nf.NomeArq.empty());
}

TEST_F(Escritor, ChaveEIdDevolvidosAoModelo) {
    NotaFiscal& nf = Rica();
    std::string xml = nf.GerarXML();
    // The key reads 43, 2301, 11222333000181, 65, 001, 000000124, 1, 00012345 and the check digit.
    // Weights 2 to 9 from the right give the sum 356; 356 modulo 11 is 4, and 11 - 4 = 7.
    EXPECT_EQ(nf.NFe.infNFe.ID, "NFe43230111222333000181650010000001241000123457");
    EXPECT_EQ(nf.NFe.ide.cDV, 7);
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                        "<infNFe versao=\"4.00\" Id=\"NFe43230111222333000181650010000001241000123457\"><ide><cUF>43</cUF>"
                        "<cNF>00012345</cNF>",
                        0),
              0u);
    EXPECT_FALSE(Tem(xml, "\n"));
    // Text counts as signed only when it carries a signature, and this note has none.
    EXPECT_TRUE(nf.XMLAssinado().empty());
    // a drawn cNF stays in the model, so regenerating reproduces the key
    nf.NFe.ide.cNF = 0;
    nf.GerarXML();
    std::string id = nf.NFe.infNFe.ID;
    nf.GerarXML();
    EXPECT_EQ(nf.NFe.infNFe.ID, id);
}

TEST_F(Escritor, DecisoesDeGrupo) {
    NotaFiscal& nf = Rica();
    // A departure date is set on purpose: for this model the writer must leave it out even when it
    // is filled.
    nf.NFe.ide.dSaiEnt = DataHora::De(2023, 1, 15);
    std::string xml = nf.GerarXML();
    EXPECT_TRUE(Tem(xml, "<dhEmi>2023-01-15T10:20:30-03:00</dhEmi>"));
    EXPECT_FALSE(Tem(xml, "dhSaiEnt"));
    EXPECT_FALSE(Tem(xml, "<indPag>"));
    EXPECT_TRUE(Tem(xml, "<dest><CPF>12345678909</CPF><xNome>CONSUMIDOR TESTE</xNome><indIEDest>9</indIEDest></dest>"));
    // decimals: quantity 4, unit value 10, total 2
    EXPECT_TRUE(Tem(xml, "<qCom>2.0000</qCom><vUnCom>12.5000000000</vUnCom><vProd>25.00</vProd>"));
    // 0.75 x 14.90 = 11.175, written as 11.18.
    EXPECT_TRUE(Tem(xml, "<qCom>0.7500</qCom><vUnCom>14.9000000000</vUnCom><vProd>11.18</vProd>"));
    // empty barcode, CEST only where filled, vDesc only when not zero
    EXPECT_TRUE(Tem(xml, "<cProd>2</cProd><cEAN>SEM GTIN</cEAN>"));
    EXPECT_TRUE(Tem(xml, "<NCM>22021000</NCM><CEST>0300700</CEST><CFOP>"));
    EXPECT_TRUE(Tem(xml, "<vUnTrib>14.9000000000</vUnTrib><indTot>1</indTot>"));
    EXPECT_TRUE(Tem(xml, "<vDesc>0.50</vDesc><indTot>"));
    // ICMSTot always holds every required field
    EXPECT_TRUE(Tem(xml, "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"));
    EXPECT_TRUE(Tem(xml, "<vDesc>1.50</vDesc><vII>0.00</vII>"));
    // Simples Nacional: ICMSSN102; PIS/COFINS CST 49 kept although all zero
    EXPECT_TRUE(Tem(xml, "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>"));
    EXPECT_TRUE(Tem(xml, "<PIS><PISOutr><CST>49</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"));
    EXPECT_TRUE(Tem(xml, "<transp><modFrete>9</modFrete></transp>"));
    EXPECT_TRUE(Tem(xml, "<card><tpIntegra>2</tpIntegra><tBand>01</tBand><cAut>123456</cAut></card></detPag><vTroco>5.00</vTroco></pag>"));
    EXPECT_TRUE(Tem(xml, "<infRespTec><CNPJ>11222333000181</CNPJ>"));
    // The technical contact is written without its optional CSRT fields, which are empty here.
    EXPECT_FALSE(Tem(xml, "idCSRT"));
    EXPECT_FALSE(Tem(xml, "infNFeSupl"));
    EXPECT_FALSE(Tem(xml, "Signature"));
    EXPECT_TRUE(nf.SemAlertas()) << nf.Alertas;
}

TEST_F(Escritor, RegimeNormalEPISOmitido) {
    NotaFiscal& nf = Rica(CRT::crtRegimeNormal);
    nf.NFe.det[0].imposto.PIS.CST = "01";  // all values zero and CST not in the keep list
    std::string xml = nf.GerarXML();
    // 17% of 24.00 is 4.08.
    EXPECT_TRUE(Tem(xml, "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>24.00</vBC><pICMS>17.0000</pICMS><vICMS>4.08</vICMS></ICMS00>"));
    EXPECT_EQ(xml.find("<PIS>"), xml.find("<PIS><PISOutr>"));  // the first item has no PIS group
    EXPECT_TRUE(Tem(xml, "<CRT>3</CRT>"));
}

TEST_F(Escritor, DestinatarioSomenteComDocumento) {
    struct Caso { const char* doc; TpAmb amb; const char* esperado; };
    // Up to 11 digits are taken as a CPF and padded to 11; longer documents are taken as a CNPJ
    // and padded to 14, so 12 digits gain two zeros. A null esperado means that no dest group may
    // appear.
    for (Caso c : {Caso{"", TpAmb::taProducao, nullptr},
                   Caso{"1234567890", TpAmb::taProducao, "<dest><CPF>01234567890</CPF>"},
                   Caso{"11222333000181", TpAmb::taProducao, "<dest><CNPJ>11222333000181</CNPJ>"},
                   Caso{"123456789012", TpAmb::taProducao, "<dest><CNPJ>00123456789012</CNPJ>"},
                   Caso{"12345678909", TpAmb::taHomologacao,
                        "<CPF>12345678909</CPF><xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>"}}) {
        NotaFiscal& nf = Rica();
        nf.NFe.dest.CNPJCPF = c.doc;
        nf.NFe.ide.tpAmb = c.amb;
        std::string xml = nf.GerarXML();
        if (!c.esperado)
            EXPECT_FALSE(Tem(xml, "<dest>")) << c.doc;
        else
            EXPECT_TRUE(Tem(xml, c.esperado)) << c.doc;
    }
    NotaFiscal& h = Rica();
    h.NFe.ide.tpAmb = TpAmb::taHomologacao;
    std::string xml = h.GerarXML();
    // In the test environment the fixed text replaces the description of the first item only; the
    // second keeps its own.
    EXPECT_TRUE(Tem(xml, "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"));
    EXPECT_TRUE(Tem(xml, "<xProd>REFRIGERANTE 2L</xProd>"));
}

TEST(LimpezaTexto, Casos) {
    struct Caso { const char* entrada; const char* limpo; };
    // Accents are dropped, runs of blanks become one and the ends are trimmed.
    for (Caso c : {Caso{"Açúcar  &  <Café>", "Acucar & <Cafe>"},
                   Caso{"linha um\r\nlinha dois\rtres\nquatro", "linha um;linha dois;tres;quatro"},
                   Caso{"  ÀÁÂÃÄÅÆ ÇÈËÌÏÐÑÒÖ×ØÙÜÝÞß ", "AAAAAAA CEEIIDNOOx0UUYbB"},
                   Caso{"àæçèëìïðñòöøùüýÿþ÷", "aaceeiionoo0uuyyb/"},
                   Caso{"tab\there\x01\x08" "fim", "tab here fim"},
                   Caso{"€ “aspas” 中", "aspas"},
                   Caso{"inválido \xC3\x28 byte", "invalido ( byte"}}) {
        EXPECT_EQ(LimparTexto(c.entrada), c.limpo) << c.entrada;
    }
    EXPECT_EQ(EscaparXml("a&b<c>\"d'"), "a&amp;b&lt;c&gt;&quot;d&#39;");
}

TEST_F(Escritor, TextoLimpoEEscapadoNoXml) {
    NotaFiscal& nf = Rica();
    nf.NFe.det[1].prod.xProd = "Pão  & <Queijo>\nMinas";
    std::string xml = nf.GerarXML();
    // Of the two semicolons before Minas, the first ends the entity and the second stands for the
    // line break.
    EXPECT_TRUE(Tem(xml, "<xProd>Pao &amp; &lt;Queijo&gt;;Minas</xProd>"));
    EXPECT_TRUE(Tem(xml, "<infCpl>Obrigado pela preferencia</infCpl>"));
}

TEST_F(Escritor, AlertasNoFormatoConfigurado) {
    NotaFiscal& nf = Rica();
    nf.NFe.det[0].prod.cProd = "";
    nf.NFe.det[0].prod.NCM = "123";
    nf.NFe.emit.xNome = "L";
    // The first 12 digits, weighted 1 and 3 in turn, add up to 73, so the check digit would be 7
    // and not 8.
    nf.NFe.det[0].prod.cEAN = "7891000315508";  // wrong GTIN check digit
    std::string xml = nf.GerarXML();
    // A required field that is empty is still written as an empty element and reported as an
    // alert; generation does not stop.
    EXPECT_TRUE(Tem(xml, "<cProd></cProd>"));
    EXPECT_TRUE(Tem(nf.Alertas, "TAG:<det><prod> ID:I02/cProd(Código do produto) - Nenhum valor informado.\n"));
    EXPECT_TRUE(Tem(nf.Alertas, "TAG:<emit> ID:C03/xNome(Razão social ou nome do emitente) - Tamanho menor que o mínimo permitido [L].\n"));
    EXPECT_TRUE(Tem(nf.Alertas, "ID:I05/NCM(Código NCM) - Conteúdo inválido [123]."));
    EXPECT_TRUE(Tem(nf.Alertas, "ID:I03/cEAN(GTIN do produto) - Conteúdo inválido [7891000315508]."));
    // The pattern is read at the next generation, so the alerts below use the short form.
    cfg.Gerador.formatoAlerta = "%TAG%|%MSG%";
    // One payment above the maximum of 100.
    nf.NFe.pag.detPag.resize(101, nf.NFe.pag.detPag[0]);
    nf.GerarXML();
    EXPECT_TRUE(Tem(nf.Alertas, "detPag|Número de ocorrências maior que o máximo permitido - Máximo 100\n"));
    EXPECT_FALSE(nf.SemAlertas());
}

TEST_F(Escritor, QRCodeCDataSomenteNaVersao1) {
    NotaFiscal& nf = Rica();
    const std::string v2 = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43230111222333000181650010000001241000123457"
                           "|2|1|1|955868888A368E31B14DA2E004D32B3483F9CF44";
    const std::string v1 = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?chNFe=43230111222333000181650010000001241000123457"
                           "&nVersao=100&tpAmb=1&cIdToken=000001&cHashQRCode=5F5722EA039414DADD3E3875E3D03BB2825B0F4B";
    nf.NFe.infNFeSupl.urlChave = "www.sefaz.rs.gov.br/nfce/consulta";
    // Version 2 separates its values with "|" and has no character that needs escaping, so it is
    // written as plain text; version 1 joins them with "&".
    nf.NFe.infNFeSupl.qrCode = v2;
    std::string xml = nf.GerarXML();
    EXPECT_TRUE(Tem(xml, "</infNFe><infNFeSupl><qrCode>" + v2 + "</qrCode><urlChave>www.sefaz.rs.gov.br/nfce/consulta</urlChave></infNFeSupl></NFe>"));
    nf.NFe.infNFeSupl.qrCode = v1;
    xml = nf.GerarXML();
    EXPECT_TRUE(Tem(xml, "<qrCode><![CDATA[" + v1 + "]]></qrCode>"));
}

TEST_F(Escritor, NfeProcComProtocolo) {
    NotaFiscal& nf = Rica();
    ProcNFe& p = nf.NFe.procNFe;
    p.tpAmb = TpAmb::taProducao;
    p.verAplic = "RS20230101";
    p.chNFe = "43230111222333000181650010000001241000123457";
    p.dhRecbto = DataHora::De(2023, 1, 15, 10, 20, 35);
    p.dhRecbto.offsetMinutos = -180;
    p.nProt = "143230000000001";
    p.digVal = "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=";
    p.cStat = 100;
    p.xMotivo = "Autorizado o uso da NF-e";
    std::string xml = nf.GerarXML();
    // Offset 38 is the length of the XML declaration, so nfeProc follows it directly.
    EXPECT_EQ(xml.find("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns="), 38u);
    EXPECT_TRUE(Tem(xml, "</NFe><protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>RS20230101</verAplic>"
                         "<chNFe>43230111222333000181650010000001241000123457</chNFe><dhRecbto>2023-01-15T10:20:35-03:00</dhRecbto>"
                         "<nProt>143230000000001</nProt><digVal>m9ZrQTKMxv7A1Blnf/nmNGVX+N8=</digVal><cStat>100</cStat>"
                         "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>"));
    // These two were absent above, where infProt closes right after xMotivo; they appear once
    // filled.
    p.cMsg = 200;
    p.xMsg = "Mensagem";
    EXPECT_TRUE(Tem(nf.GerarXML(), "</xMotivo><cMsg>200</cMsg><xMsg>Mensagem</xMsg></infProt>"));
}

TEST_F(Escritor, DataHoraComOffsetDaMaquina) {
    const char* antigo = std::getenv("TZ");
    // Copied because the pointer from getenv may no longer be valid after setenv.
    std::string salvo = antigo ? antigo : "";
    // POSIX counts hours west of Greenwich as positive, so "3" with the name "-03" means UTC-3.
    // tzset makes the C library use it.
    setenv("TZ", "<-03>3", 1);
    tzset();
    NotaFiscal& nf = Rica();
    // Without an offset of its own, the date takes the one of the machine's time zone.
    nf.NFe.ide.dEmi.offsetMinutos.reset();
    std::string xml = nf.GerarXML();
    // Put back before the check, so later tests in the same process see the zone they started
    // with.
    if (antigo) setenv("TZ", salvo.c_str(), 1); else unsetenv("TZ");
    tzset();
    EXPECT_TRUE(Tem(xml, "<dhEmi>2023-01-15T10:20:30-03:00</dhEmi>"));
}

TEST_F(Escritor, GravarXMLEmPastaInexistenteENomes) {
    fs::path base = fs::temp_directory_path() / "tkavlo_gravar";
    // Leftovers of an interrupted run would hide a failure to create the folders.
    fs::remove_all(base);
    cfg.Arquivos.pathNFe = (base / "Danfes" / "202301").string();
    cfg.Arquivos.adicionarLiteral = true;
    cfg.Arquivos.emissaoPathNFe = true;
    // The folder part "NFCe" comes from adicionarLiteral, and the file name from the 44 digits of
    // the key.
    NotaFiscal& nf = Rica();
    ASSERT_TRUE(nf.GravarXML());
    fs::path esperado = base / "Danfes" / "202301" / "NFCe" / "43230111222333000181650010000001241000123457-nfe.xml";
    EXPECT_EQ(nf.NomeArq, esperado.string());
    std::ifstream f(esperado);
    std::string conteudo((std::istreambuf_iterator<char>(f)), {});
    // The file must hold the same text that the note keeps in memory.
    EXPECT_EQ(conteudo, nf.XMLOriginal());
    // a new number changes the key: the file name follows, in the same folder
    nf.NFe.ide.nNF = 123;
    nf.GerarXML();
    EXPECT_EQ(nf.NomeArq, (esperado.parent_path() / "43230111222333000181650010000001231000123450-nfe.xml").string());
    // Back to 124, as the file names checked below contain that key.
    nf.NFe.ide.nNF = 124;
    nf.GerarXML();

    // explicit folder that does not exist yet; existing file replaced
    fs::path outra = base / "nova" / "sub";
    ASSERT_TRUE(nf.GravarXML("", outra.string()));
    // The second call finds the file already there and must replace it without an error.
    ASSERT_TRUE(nf.GravarXML("", outra.string()));
    EXPECT_TRUE(fs::exists(outra / "43230111222333000181650010000001241000123457-nfe.xml"));

    // separation by year/month and CNPJ, literal not doubled
    cfg.Arquivos.pathNFe = (base / "NFCe").string();
    cfg.Arquivos.separarPorCNPJ = true;
    cfg.Arquivos.separarPorMes = true;
    // With the separations on, the path ends in the month, so the literal is added again; without
    // them it already ends in NFCe and stays as it is.
    EXPECT_EQ(nf.PastaDocumentos(), (base / "NFCe" / "11222333000181" / "202301" / "NFCe").string());
    cfg.Arquivos.separarPorCNPJ = cfg.Arquivos.separarPorMes = false;
    EXPECT_EQ(nf.PastaDocumentos(), (base / "NFCe").string());

    // nf is used again further down, so the test depends on Add leaving earlier items where they
    // are.
    NotaFiscal& semId = notas.Add();
    // The text has no Id, so there is no key from which to form a file name.
    semId.SetXMLOriginal("<NFe/>");
    try {
        semId.GravarXML();
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const EFiscalError& e) {
        EXPECT_STREQ(e.what(), "ID Inválido. Impossível Salvar XML");
    }
    fs::path arquivo = base / "arquivo";
    std::ofstream(arquivo) << "x";
    try {
        nf.GravarXML("", (arquivo / "dentro").string());  // a file where a folder is needed
        FAIL();
    } catch (const EFiscalError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Erro ao salvar.\n", 0), 0u) << e.what();
    }
    // An empty file name is refused with the same exception type.
    EXPECT_THROW(GravarArquivoTexto("", "x"), EFiscalError);
    fs::remove_all(base);
}

// An issuer with an alphanumeric CNPJ: the key carries its letters (and the check digit counts
// them), every CNPJ field keeps them in capitals, and the document passes the PL_010e schema.
TEST_F(Escritor, CnpjAlfanumericoEmTodosOsCampos) {
    NotaFiscal& nf = Rica();
    // December 2026 enters the key as 2612. The offset is set so that the machine's time zone
    // plays no part.
    nf.NFe.ide.dEmi = DataHora::De(2026, 12, 15, 10, 20, 30);
    nf.NFe.ide.dEmi.offsetMinutos = -180;
    nf.NFe.ide.nNF = 125;
    // Punctuation and small letters are given on purpose, so the writer has to remove the first
    // and capitalise the second.
    nf.NFe.emit.CNPJCPF = "12.abc.345/01de-35";
    nf.NFe.dest.CNPJCPF = "AB.12C.D34/EF56-02";
    nf.NFe.autXML = {{"Z1Y2X3W4V5T617"}};
    DetPag& cartao = nf.NFe.pag.detPag[1];
    cartao.CNPJ = "12ABC34501DE35";
    cartao.CNPJReceb = "ab12cd34ef5602";
    // The schema requires a signature, so one is filled in even though nothing here verifies it.
    nf.NFe.signature = {"", "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=", "c2lnbmF0dXJl", "Y2VydGlmaWNhZG8="};
    const std::string xml = nf.GerarXML();
    // In the check digit a character counts as its ASCII code less 48, so A is 17 and E is 21. The
    // weighted sum is 741, with remainder 4, which gives 7.
    EXPECT_EQ(nf.NFe.infNFe.ID, "NFe43261212ABC34501DE35650010000001251000123457");
    EXPECT_TRUE(Tem(xml, "<emit><CNPJ>12ABC34501DE35</CNPJ>"));
    EXPECT_TRUE(Tem(xml, "<dest><CNPJ>AB12CD34EF5602</CNPJ>"));
    EXPECT_TRUE(Tem(xml, "<autXML><CNPJ>Z1Y2X3W4V5T617</CNPJ></autXML>"));
    EXPECT_TRUE(Tem(xml, "<card><tpIntegra>2</tpIntegra><CNPJ>12ABC34501DE35</CNPJ><tBand>01</tBand><cAut>123456</cAut>"
                         "<CNPJReceb>AB12CD34EF5602</CNPJReceb></card>"));
    EXPECT_TRUE(nf.SemAlertas()) << nf.Alertas;
    const std::vector<std::string> erros = ValidarNFeSchema(xml, TKAVLO_SCHEMAS_SOURCE);
    EXPECT_TRUE(erros.empty()) << erros.front();
}

// The card group by form of payment: cards and PIX carry it, other forms never do; a document
// that breaks either rule carries an alert and is not sent.
TEST_F(Escritor, GrupoDeCartoesPelaFormaDePagamento) {
    // card says whether the group must be written and alerta whether the note must carry an alert;
    // the two are independent, since cash with card data loses the group and is also reported.
    const struct {
        const char* tPag;
        int tpIntegra;
        bool card, alerta;
    } casos[] = {
        {"17", 2, true, false},   // PIX, not integrated with the till
        {"17", 1, true, false},   // PIX at the payment console
        {"17", 0, false, true},   // PIX without the group: rule YA04-10
        {"04", 0, false, true},   // debit card without the group
        {"18", 2, true, false},   // digital wallet: accepted
        {"01", 2, false, true},   // cash never carries it: rule YA04-20
        {"16", 2, false, true},   // deposit neither
        {"16", 0, false, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.tPag) + " tpIntegra " + std::to_string(c.tpIntegra));
        NotaFiscal& nf = Rica();
        // The second payment is the card of the example note. Its cAut stays filled, so the cases
        // with tpIntegra 0 show that this field alone does not bring the group in.
        DetPag& d = nf.NFe.pag.detPag[1];
        d.tPag = c.tPag;
        d.tpIntegra = c.tpIntegra;
        d.tBand.clear();
        const std::string xml = nf.GerarXML();
        EXPECT_EQ(Tem(xml, "<card>"), c.card);
        EXPECT_EQ(nf.SemAlertas(), !c.alerta) << nf.Alertas;
    }
}
