// libFuzzer target for the till's reading of the authority's answers: every input is served as
// the HTTP body of an authorisation, a receipt query and a consultation. Any input must end in
// a result or an ErroFiscal; nothing is written to disk.
// Build and run: see tests/fiscal/fuzz/README.md.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fiscal/exchange/WebServices.h"
#include "key/chave.hpp"

using namespace tkavlo::fiscal;
using namespace tkavlo::fiscal::exchange;

namespace {

std::string resposta;  // the answer of the current run

WebServicesNFe& servicos() {
    static WebServicesNFe ws([] {
        ConfigWebServices cfg;
        cfg.uf = "RS";
        cfg.ambiente = 2;
        cfg.resolvedor = [](const std::string&, const std::string&, const std::string&, int) {
            return EnderecoServico{"https://127.0.0.1:1/ws", "", ""};
        };
        cfg.verificarValidadeCertificado = false;
        cfg.salvar = cfg.salvarSoap = false;
        cfg.tentativas = 2;
        cfg.esperar = [](int) {};
        cfg.transmitir = [](const std::string&, const std::string&, const std::string&) {
            RespostaHttp r;
            r.ok = true;
            r.statusHttp = 200;
            r.corpo = resposta;
            return r;
        };
        return cfg;
    }());
    return ws;
}

DocumentoNFe documento() {
    static const std::string chave =
        GerarChaveAcesso(43, DataHora::De(2026, 1, 15, 10, 20, 30), "11222333000181", 1, -1, 65, 12345678, 1, 1);
    DocumentoNFe d;
    d.chave = chave;
    d.nNF = "1";
    d.cUF = 43;
    d.tpAmb = 2;
    d.xmlAssinado = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                    "<infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"><ide/></infNFe></NFe>";
    d.digestValue = "qhnNxXqWWyCYxPKOMtd0P1ZyxOc=";
    return d;
}

template <typename F>
void executar(F&& f) {
    try {
        f();
    } catch (const ErroFiscal&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    resposta.assign(reinterpret_cast<const char*>(dados), tamanho);
    WebServicesNFe& ws = servicos();
    executar([&] {
        std::vector<DocumentoNFe> docs{documento()};
        ws.autorizarOuFalhar(docs, "1");
    });
    executar([&] {
        std::vector<DocumentoNFe> docs{documento()};
        ws.retorno(docs, "431000000000001");
    });
    executar([&] {
        std::vector<DocumentoNFe> docs{documento()};
        ws.consulta(docs, docs[0].chave);
    });
    return 0;
}
