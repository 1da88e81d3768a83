/*
 * Signs sample NFC-e texts with assinarXml and lets the external xmlsec1 command judge the result,
 * so the signer is not checked against itself. One certificate is opened for the whole suite; each
 * test builds its XML from ParametrosNFe, signs it and examines the text, the signature or the
 * schema check. Several tests also alter a signed text and expect refusal, which shows that the
 * verifier notices changes. The last test turns to validarNFe and the exact wording of its errors.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "KitTeste.h"
#include "NFeExemplo.h"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/Erro.h"
#include <functional>

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

class Assinatura : public ::testing::Test {
protected:
    // Runs once before the first test, so the certificate is opened a single time and shared;
    // tests must not change it.
    static void SetUpTestSuite() {
        const auto& c = certificados();
        cert_ = Certificado::abrirDaPasta(c.pasta, c.serie, c.pin);
    }
    // Drops the suite's reference right after the last test instead of leaving it to static
    // destruction after main.
    static void TearDownTestSuite() { cert_.reset(); }

    // Verified by the xmlsec1 command, trusting only the test CA.
    static bool verificaComXmlsec1(const std::string& xml, const std::string& nome) {
        // The name becomes part of the folder's name, so callers pass a different one for each
        // document to keep the files apart.
        fs::path arquivo = pastaTemporaria("assinatura-" + nome) / "nfe.xml";
        // The unnamed stream closes at the end of the statement; xmlsec1 then reads a complete
        // file.
        std::ofstream(arquivo) << xml;
        return executar("xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" +
                        (certificados().pasta / "ca.pem").string() + "' '" + arquivo.string() + "' >/dev/null 2>&1");
    }
    static inline std::shared_ptr<Certificado> cert_;
};

}  // namespace

TEST_F(Assinatura, DocumentoAssinadoVerificaComXmlsec1ETemAEstruturaDoLeiaute) {
    ParametrosNFe p;
    p.itens = 3;
    std::string assinado = assinarXml(nfceExemplo(p), *cert_);
    ASSERT_TRUE(verificaComXmlsec1(assinado, "estrutura"));
    // Also covers the base64 of the signature and certificate, which libraries often break into
    // lines.
    EXPECT_EQ(assinado.find('\n'), std::string::npos);
    EXPECT_TRUE(assinado.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Signature is the last child of NFe, with the documented algorithms and one certificate.
    EXPECT_NE(assinado.find("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"), std::string::npos);
    EXPECT_TRUE(assinado.ends_with("</KeyInfo></Signature></NFe>"));
    for (const char* alg : {"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"",
                            "http://www.w3.org/2000/09/xmldsig#rsa-sha1", "http://www.w3.org/2000/09/xmldsig#enveloped-signature",
                            "http://www.w3.org/2000/09/xmldsig#sha1"})
        EXPECT_NE(assinado.find(alg), std::string::npos) << alg;
    DadosAssinatura d = lerAssinatura(assinado);
    // The reference is "#" plus the Id of infNFe, which is "NFe" followed by the key.
    EXPECT_EQ(d.uri, "#NFe" + chaveNFe(p));
    EXPECT_EQ(d.digestValue.size(), 28u);
    EXPECT_FALSE(d.signatureValue.empty());
    // The first and the last occurrence coincide, so the tag is not repeated.
    EXPECT_EQ(assinado.find("<X509Certificate>"), assinado.rfind("<X509Certificate>"));
    EXPECT_NO_THROW(validarNFe(assinado, pastaSchemas()));
}

TEST_F(Assinatura, QuebrasDeLinhaDaEntradaNaoInvalidamAAssinatura) {
    std::string xml = nfceExemplo({});
    // Puts a line break between each pair of adjoining tags. In "<a><b>" the match is at 2, the
    // break fills 3 and 4, and adding 3 moves to the "<" now at 5, so no place is matched twice.
    for (size_t p = 0; (p = xml.find("><", p)) != std::string::npos; p += 3) xml.insert(p + 1, "\r\n");
    std::string assinado = assinarXml(xml, *cert_);
    // The signer removes the breaks before the digest is taken, so none remain to be altered
    // later.
    EXPECT_EQ(assinado.find_first_of("\r\n"), std::string::npos);
    EXPECT_TRUE(verificaComXmlsec1(assinado, "quebras"));
}

// The digest and SignedInfo take the namespaces in scope where the document sits, and the
// text keeps escaped characters: each variant must still verify with the xmlsec1 command.
TEST_F(Assinatura, ContextoDeNamespacesEEscapesVerificamComXmlsec1) {
    ParametrosNFe p;
    // Already escaped, as it goes into the XML. Canonical form keeps &amp; and &lt; but writes
    // &quot; in text as a plain quote and &#x9; as a tab, so the digest depends on handling both
    // kinds.
    p.descricaoItem = "CAFE &amp; LEITE &lt;1L&gt; &quot;EXTRA&quot; \xC3\xA7\xC3\xA3o&#x9;X";
    const std::string nfe = nfceExemplo(p);
    // Starts at the root element, leaving out whatever precedes it, so that the variants can put
    // their own text around it.
    const std::string corpo = nfe.substr(nfe.find("<NFe"));
    // The wrapper declares extra namespaces, which inclusive canonicalisation carries into the
    // digest of infNFe. The prefixed variant replaces only the root's start and end tags: its
    // children stay in the default namespace, which has the same URI.
    const struct {
        const char* nome;
        std::string xml;
    } casos[] = {
        {"nua", nfe},
        {"declaracao", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo},
        {"envoltorio", "<lote xmlns:z=\"urn:z\" xmlns:a=\"urn:a&amp;b\"><cab/>" + corpo + "</lote>"},
        {"prefixo", "<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                        corpo.substr(corpo.find('>') + 1, corpo.rfind("</NFe>") - corpo.find('>') - 1) + "</nfe:NFe>"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        std::string assinado = assinarXml(caso.xml, *cert_);
        EXPECT_TRUE(verificaComXmlsec1(assinado, std::string("contexto-") + caso.nome));
        EXPECT_NE(assinado.find("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"), std::string::npos);
        EXPECT_NE(assinado.find("CAFE &amp; LEITE &lt;1L&gt;"), std::string::npos);
        // Changing the escaped text after signing must break the signature.
        std::string alterado = assinado;
        // The escaped text is 10 characters long, 4 + 2 + 4, so exactly one digit changes and the
        // XML stays well formed.
        alterado.replace(alterado.find("&lt;1L&gt;"), 10, "&lt;2L&gt;");
        EXPECT_FALSE(verificaComXmlsec1(alterado, std::string("contexto-alterado-") + caso.nome));
    }
}

TEST_F(Assinatura, ReassinarSubstituiEInfNFeSuplDepoisDaAssinaturaMantemValida) {
    std::string assinado = assinarXml(nfceExemplo({}), *cert_);
    // Signing a signed document must replace the old Signature, not add a second one.
    std::string de_novo = assinarXml(assinado, *cert_);
    EXPECT_EQ(de_novo.find("<Signature "), de_novo.rfind("<Signature "));
    // The QR code group goes between infNFe and Signature; the signature covers infNFe only.
    std::string comSupl = de_novo;
    // The schema wants the group in this position, before Signature.
    comSupl.insert(comSupl.find("<Signature "),
                   "<infNFeSupl><qrCode><![CDATA[https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=" + chaveNFe({}) +
                   "|2|2|1|0123456789ABCDEF0123456789ABCDEF01234567]]></qrCode>"
                   "<urlChave>www.sefaz.rs.gov.br/nfce/consulta</urlChave></infNFeSupl>");
    EXPECT_TRUE(verificaComXmlsec1(comSupl, "supl"));
    EXPECT_NO_THROW(validarNFe(comSupl, pastaSchemas()));
    // A changed value after signing must fail, or the check above proves nothing.
    std::string alterado = comSupl;
    // Six characters are the tag and the first digit of the total, so 25.00 would become 95.00.
    // The sample's total must not begin with 9, or nothing would change.
    alterado.replace(alterado.find("<vNF>"), 6, "<vNF>9");
    EXPECT_FALSE(verificaComXmlsec1(alterado, "alterado"));
}

TEST_F(Assinatura, ValidacaoDeSchemaComAMensagemDaNota) {
    ParametrosNFe p;
    p.nNF = 321;
    std::string assinado = assinarXml(nfceExemplo(p), *cert_);
    std::string invalido = assinado;
    // The 17 characters are the whole element. Letters break the schema's pattern for CFOP while
    // the XML stays well formed.
    invalido.replace(invalido.find("<CFOP>5102</CFOP>"), 17, "<CFOP>ABC</CFOP>");
    try {
        // The last argument is text of the caller's own; it must appear between the heading with
        // the note's number and the schema's messages.
        validarNFe(invalido, pastaSchemas(), "4.00", "TAG:<det> ID:I08/CFOP(CFOP) - Alerta.");
        FAIL() << "validou um CFOP inválido";
    } catch (const ErroFiscal& e) {
        std::string m = e.what();
        EXPECT_TRUE(m.starts_with("Falha na validação dos dados da nota: 321\nTAG:<det> ID:I08/CFOP(CFOP) - Alerta.\n")) << m;
        EXPECT_NE(m.find("CFOP"), m.rfind("CFOP"));
    }
    // Returns the error text, or an empty string when the document is accepted.
    auto erro = [&](const std::string& xml, const fs::path& pasta) {
        try {
            validarNFe(xml, pasta);
        } catch (const ErroFiscal& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(erro("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>", pastaSchemas()), "NFe não encontrada no XML");
    fs::path vazia = pastaTemporaria("schemas-vazia");
    // The document itself is valid, so the empty folder is the only reason to fail.
    EXPECT_EQ(erro(assinado, vazia), "Nenhum arquivo de Schema encontrado na pasta: \n" + vazia.string());
}
