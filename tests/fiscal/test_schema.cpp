/*
 * Validates generated NFC-e documents against the XSD files and proves that a real XML signature
 * survives reading and rewriting. The suite creates a key and certificate once in a temporary
 * folder, and the signed test uses them through the xmlsec1 command. There a document is
 * generated, signed, validated, loaded back, generated again and verified with the same
 * certificate. Where the tools are absent that test is skipped, while the last test needs only the
 * schemas.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "exemplo_nfce.hpp"
#include "model/nota_fiscal.hpp"
#include "schema/validador.hpp"

using namespace tkavlo::fiscal;
namespace fs = std::filesystem;

namespace {

// xmlsec1 fills the empty DigestValue, SignatureValue and X509Certificate; @ID@ is replaced by the
// Id of the signed group before that.
const char* kModeloAssinatura =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#@ID@\"><Transforms>"
    "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
    "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
    "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference></SignedInfo>"
    "<SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>";

// Binary mode keeps the bytes as they are on disk, which matters for signed text. A file that
// cannot be opened gives an empty string.
std::string Ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Signs with the xmlsec1 command and a throw-away key made with openssl.
class AssinaturaDeTeste : public ::testing::Test {
protected:
    // Runs once for the suite because making an RSA key is slow. The && chain stops at the first
    // failure, so openssl is not started when one of the commands is absent, and pronto stays
    // false.
    static void SetUpTestSuite() {
        pasta = fs::temp_directory_path() / "tkavlo_assinatura";
        fs::create_directories(pasta);
        std::string cmd = "cd '" + pasta.string() +
                          "' && openssl req -x509 -newkey rsa:2048 -nodes -keyout chave.pem -out cert.pem -days 2 "
                          "-subj '/CN=LOJA EXEMPLO:11222333000181' >/dev/null 2>&1";
        pronto = std::system("command -v xmlsec1 >/dev/null && command -v openssl >/dev/null") == 0 &&
                 std::system(cmd.c_str()) == 0;
    }
    static void TearDownTestSuite() { fs::remove_all(pasta); }

    void SetUp() override {
        if (!pronto) GTEST_SKIP() << "xmlsec1/openssl indisponíveis";
    }

    // Returns the signed text, or an empty string when xmlsec1 fails. The template goes before the
    // last "</NFe>", which makes the signature a sibling of infNFe and not part of the content
    // being signed.
    static std::string Assinar(const std::string& xml, const std::string& id) {
        std::string modelo = kModeloAssinatura;
        modelo.replace(modelo.find("@ID@"), 4, id);
        std::string t = xml;
        t.insert(t.rfind("</NFe>"), modelo);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // xmlsec1 reads it.
        std::ofstream(pasta / "modelo.xml") << t;
        // Without a DTD, xmlsec1 has to be told that Id on infNFe is an identifier; otherwise the
        // reference "#..." would find no node.
        std::string cmd = "cd '" + pasta.string() +
                          "' && xmlsec1 --sign --privkey-pem chave.pem,cert.pem --id-attr:Id infNFe "
                          "--output assinado.xml modelo.xml >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return {};
        return Ler(pasta / "assinado.xml");
    }

    static inline fs::path pasta;
    static inline bool pronto = false;
};

}  // namespace

TEST_F(AssinaturaDeTeste, NFCeRicaAssinadaEValidaNoSchema) {
    for (CRT regime : {CRT::crtSimplesNacional, CRT::crtRegimeNormal}) {
        Configuracoes cfg;
        NotasFiscais notas(cfg);
        NotaFiscal& nf = notas.Add();
        teste::PreencherNfceRica(nf.NFe, regime);
        // The intermediary group is filled for the normal regime only, so both shapes of the
        // document reach the schema.
        if (regime == CRT::crtRegimeNormal) {
            nf.NFe.ide.indIntermed = 1;
            nf.NFe.infIntermed = {"01027058000191", "LOJA-123"};
        }
        nf.NFe.infNFeSupl.qrCode = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43230111222333000181650010000001241000123457"
                                   "|2|1|1|955868888A368E31B14DA2E004D32B3483F9CF44";
        nf.NFe.infNFeSupl.urlChave = "www.sefaz.rs.gov.br/nfce/consulta";
        std::string xml = nf.GerarXML();
        ASSERT_TRUE(nf.SemAlertas()) << nf.Alertas;

        // unsigned: the schema demands the signature
        EXPECT_FALSE(ValidarNFeSchema(xml, TKAVLO_SCHEMAS_SOURCE).empty());

        std::string assinado = Assinar(xml, nf.NFe.infNFe.ID);
        ASSERT_FALSE(assinado.empty());
        std::vector<std::string> erros = ValidarNFeSchema(assinado, TKAVLO_SCHEMAS_SOURCE);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // list.
        EXPECT_TRUE(erros.empty()) << erros.front();

        // the reader takes the signature back into the model; the writer rebuilds it
        const std::string id = nf.NFe.infNFe.ID;
        notas.Clear();
        ASSERT_TRUE(notas.LoadFromString(assinado));
        NotaFiscal& lida = notas[0];
        EXPECT_FALSE(lida.XMLAssinado().empty());
        EXPECT_EQ(lida.NFe.signature.URI, "#" + id);
        std::string refeito = lida.GerarXML();
        EXPECT_TRUE(ValidarNFeSchema(refeito, TKAVLO_SCHEMAS_SOURCE).empty());
        std::ofstream(pasta / "refeito.xml") << refeito;
        // Verification recomputes the digest of infNFe, so a value the reader lost or the writer
        // formatted differently would fail here even though the schema accepts it.
        std::string verificar = "cd '" + pasta.string() +
                                "' && xmlsec1 --verify --pubkey-cert-pem cert.pem --id-attr:Id infNFe refeito.xml >/dev/null 2>&1";
        EXPECT_EQ(std::system(verificar.c_str()), 0) << "a assinatura refeita pelo gravador não confere";
    }
}

TEST(ValidacaoSchema, AcusaCampoForaDoPadrao) {
    Configuracoes cfg;
    NotasFiscais notas(cfg);
    NotaFiscal& nf = notas.Add();
    teste::PreencherNfceRica(nf.NFe);
    nf.NFe.det[0].prod.CFOP = "51";
    // A filled signature keeps its absence from being reported too, which leaves the CFOP as the
    // single expected error.
    nf.NFe.signature = {"", "m9ZrQTKMxv7A1Blnf/nmNGVX+N8=", "c2lnbmF0dXJl", "Y2VydGlmaWNhZG8="};
    std::vector<std::string> erros = ValidarNFeSchema(nf.GerarXML(), TKAVLO_SCHEMAS_SOURCE);
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_NE(erros[0].find("CFOP"), std::string::npos) << erros[0];
}
