// The authorised document built from a signed document and the authority's protocol, and the
// kind of a failed transfer read from its codes.
#include <gtest/gtest.h>

#include <curl/curl.h>
#include <functional>

#include "fiscal/exchange/ProtocoloAnexado.h"
#include "fiscal/exchange/Transporte.h"

using namespace tkavlo::fiscal::exchange;

namespace {

const std::string kChave = "43260111222333000181650010000000011000000013";
const std::string kNfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave +
                         "\"/><Signature><DigestValue>AbC=</DigestValue></Signature></NFe>";
const std::string kProt = "<protNFe versao=\"4.00\"><infProt><nProt>143260000000001</nProt></infProt></protNFe>";

std::string erroDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST(ProtocoloAnexado, DocumentoAutorizadoLevaANFeEOProtocoloRecebido) {
    ProtocoloNFe p;
    p.digVal = "AbC=";
    const std::string assinado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + kNfe;
    EXPECT_EQ(anexarProtocolo(assinado, "AbC=", kChave, p, kProt, "4.00", ConferenciaDigest::Exata),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
              "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                  kNfe + kProt + "</nfeProc>");
}

TEST(ProtocoloAnexado, DigestDoProtocoloConferidoConformeOPedido) {
    const std::string naoConfere = "DigestValue do documento " + kChave + " não confere.";
    const struct {
        const char* caso;
        std::string digVal;
        ConferenciaDigest conferencia;
        std::string documento, erro;
    } casos[] = {
        {"same digest", "AbC=", ConferenciaDigest::Exata, kNfe, ""},
        {"other case, exact comparison", "abc=", ConferenciaDigest::Exata, kNfe, naoConfere},
        {"other case, caseless comparison", "abc=", ConferenciaDigest::SemCaixa, kNfe, ""},
        {"other digest, caseless comparison", "xyz=", ConferenciaDigest::SemCaixa, kNfe, naoConfere},
        {"other digest, no comparison", "xyz=", ConferenciaDigest::Nenhuma, kNfe, ""},
        {"protocol without digest", "", ConferenciaDigest::Exata, kNfe, ""},
        {"text without an NFe element", "AbC=", ConferenciaDigest::Exata, "<nfeProc/>", "NFe não encontrada no XML"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        ProtocoloNFe p;
        p.digVal = c.digVal;
        std::string proc;
        EXPECT_EQ(erroDe([&] { proc = anexarProtocolo(c.documento, "AbC=", kChave, p, kProt, "4.00", c.conferencia); }),
                  c.erro);
        if (c.erro.empty()) {
            EXPECT_NE(proc.find(kNfe + kProt + "</nfeProc>"), std::string::npos) << proc;
        }
    }
}

TEST(FalhaDoTransporte, TipoVemDosCodigosDaTransferencia) {
    const struct {
        CURLcode curl;
        long http;
        FalhaTransporte tipo;
    } casos[] = {
        {CURLE_COULDNT_RESOLVE_HOST, 0, FalhaTransporte::SemConexao},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, FalhaTransporte::SemConexao},
        {CURLE_COULDNT_CONNECT, 0, FalhaTransporte::SemConexao},
        {CURLE_SSL_CONNECT_ERROR, 0, FalhaTransporte::Certificado},
        {CURLE_SSL_CERTPROBLEM, 0, FalhaTransporte::Certificado},
        {CURLE_PEER_FAILED_VERIFICATION, 0, FalhaTransporte::Certificado},
        {CURLE_SSL_CACERT_BADFILE, 0, FalhaTransporte::Certificado},
        {CURLE_OPERATION_TIMEDOUT, 0, FalhaTransporte::TempoEsgotado},
        {CURLE_GOT_NOTHING, 0, FalhaTransporte::Interrompida},
        {CURLE_RECV_ERROR, 0, FalhaTransporte::Interrompida},
        {CURLE_WRITE_ERROR, 200, FalhaTransporte::Interrompida},
        {CURLE_OK, 500, FalhaTransporte::Http},
        {CURLE_OK, 404, FalhaTransporte::Http},
    };
    for (const auto& c : casos) {
        RespostaHttp r;
        r.erroInterno = c.curl;
        r.statusHttp = c.http;
        r.erro = "Erro Interno: 7";  // the text plays no part
        EXPECT_EQ(falhaDoTransporte(r), c.tipo) << c.curl << " / " << c.http;
    }
}
