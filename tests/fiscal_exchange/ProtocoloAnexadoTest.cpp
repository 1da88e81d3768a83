// The authorised document built from a signed document and the authority's protocol, and the
// kind of a failed transfer read from its codes.
#include <gtest/gtest.h>

#include <httplib.h>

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
    using E = httplib::Error;
    const struct {
        E erro;
        bool tempoEsgotado;
        long http;
        FalhaTransporte tipo;
    } casos[] = {
        {E::Connection, false, 0, FalhaTransporte::SemConexao},  // refused, or the name not resolved
        {E::ConnectionTimeout, false, 0, FalhaTransporte::SemConexao},
        {E::SSLConnection, false, 0, FalhaTransporte::Certificado},
        {E::SSLLoadingCerts, false, 0, FalhaTransporte::Certificado},
        {E::SSLServerVerification, false, 0, FalhaTransporte::Certificado},
        {E::SSLConnection, true, 0, FalhaTransporte::TempoEsgotado},  // the handshake stalled
        {E::Read, true, 0, FalhaTransporte::TempoEsgotado},
        {E::Read, true, 200, FalhaTransporte::TempoEsgotado},  // the body stalled
        {E::Write, true, 0, FalhaTransporte::TempoEsgotado},
        {E::Read, false, 0, FalhaTransporte::Interrompida},  // closed before the answer
        {E::Read, false, 200, FalhaTransporte::Interrompida},
        {E::Write, false, 0, FalhaTransporte::Interrompida},
        {E::Canceled, false, 200, FalhaTransporte::Interrompida},  // answer too large
        {E::Unknown, false, 0, FalhaTransporte::Interrompida},
        {E::Success, false, 500, FalhaTransporte::Http},
        {E::Success, false, 404, FalhaTransporte::Http},
    };
    for (const auto& c : casos) {
        RespostaHttp r;
        r.erroInterno = static_cast<int>(c.erro);
        r.tempoEsgotado = c.tempoEsgotado;
        r.statusHttp = c.http;
        r.erro = "Erro Interno: 2";  // the text plays no part
        EXPECT_EQ(falhaDoTransporte(r), c.tipo) << httplib::to_string(c.erro) << " / " << c.tempoEsgotado << " / " << c.http;
    }
}
