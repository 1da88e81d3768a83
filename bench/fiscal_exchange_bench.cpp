// Sign + validate of a 50-item NFC-e in process, next to the xmlsec1 and xmllint commands on
// the same document and key, and a send + consultation round trip against sefaz-sim.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include <openssl/evp.h>

#include "KitTeste.h"
#include "NFeExemplo.h"
#include "exemplo_nfce.hpp"
#include "model/nota_fiscal.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/WebServices.h"

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

std::shared_ptr<Certificado> certificado() {
    static auto c = Certificado::abrirDaPasta(certificados().pasta, certificados().serie, certificados().pin);
    return c;
}

std::string nfe50() {
    ParametrosNFe p;
    p.itens = 50;
    return nfceExemplo(p);
}

void AssinarEValidar50Itens(benchmark::State& state) {
    auto cert = certificado();
    const std::string xml = nfe50();
    const fs::path schemas = pastaSchemas();
    validarNFe(assinarXml(xml, *cert), schemas);  // compiles the schema once
    for (auto _ : state) {
        std::string assinado = assinarXml(xml, *cert);
        validarNFe(assinado, schemas);
        benchmark::DoNotOptimize(assinado);
    }
    state.counters["docs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AssinarEValidar50Itens)->Unit(benchmark::kMillisecond);

void SomenteAssinar50Itens(benchmark::State& state) {
    auto cert = certificado();
    const std::string xml = nfe50();
    for (auto _ : state) benchmark::DoNotOptimize(assinarXml(xml, *cert));
}
BENCHMARK(SomenteAssinar50Itens)->Unit(benchmark::kMillisecond);

// A 50-item NFC-e in the document model (the rich example's first item repeated).
void preencher50Itens(tkavlo::fiscal::NotaFiscal& nf) {
    tkavlo::fiscal::teste::PreencherNFCeRica(nf.NFe);
    nf.NFe.det.resize(50, nf.NFe.det[0]);
}

// The till's way: the writer's own text of a 50-item NFC-e, its canonical infNFe digested as
// written (no parse, no canonicaliser), then signed. Compare with SomenteRsaDaChave and
// openssl_sign_ms.
void AssinarTextoDoEscritor50Itens(benchmark::State& state) {
    auto cert = certificado();
    tkavlo::fiscal::Configuracoes cfg;
    tkavlo::fiscal::NotaFiscal nf(cfg);
    preencher50Itens(nf);
    nf.GerarXML();
    for (auto _ : state) {
        nf.AssinarInfNFe(*cert);
        benchmark::DoNotOptimize(nf.NFe.signature);
    }
    state.counters["bytes"] = static_cast<double>(nf.XMLOriginal().size());
}
BENCHMARK(AssinarTextoDoEscritor50Itens)->Unit(benchmark::kMillisecond);

// The same, followed by the text with its Signature written and validated against the schema.
void AssinarTextoDoEscritorEValidar50Itens(benchmark::State& state) {
    auto cert = certificado();
    tkavlo::fiscal::Configuracoes cfg;
    tkavlo::fiscal::NotaFiscal nf(cfg);
    preencher50Itens(nf);
    const fs::path schemas = pastaSchemas();
    for (auto _ : state) {
        nf.NFe.signature = {};
        nf.GerarXML();
        nf.AssinarInfNFe(*cert);
        validarNFe(nf.GerarXML(), schemas);
    }
    state.counters["docs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(AssinarTextoDoEscritorEValidar50Itens)->Unit(benchmark::kMillisecond);

// The floor of signing: one RSA-SHA1 signature with the certificate's own key over a
// SignedInfo-sized text (what signing adds on top is canonicalising and digesting).
void SomenteRsaDaChave(benchmark::State& state) {
    EVP_PKEY* chave = certificado()->chavePrivada();
    const std::string texto(600, 'x');
    unsigned char saida[1024];
    for (auto _ : state) {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t n = sizeof saida;
        EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, chave);
        EVP_DigestSign(ctx, saida, &n, reinterpret_cast<const unsigned char*>(texto.data()), texto.size());
        EVP_MD_CTX_free(ctx);
        benchmark::DoNotOptimize(saida);
    }
}
BENCHMARK(SomenteRsaDaChave)->Unit(benchmark::kMillisecond);

// `openssl speed rsa2048` in the same run: its sign time, as the counter openssl_sign_ms.
void OpensslSpeedRsa2048(benchmark::State& state) {
    double ms = 0;
    for (auto _ : state) {
        FILE* p = popen("openssl speed -seconds 2 -mr rsa2048 2>/dev/null", "r");
        char linha[512];
        while (p && fgets(linha, sizeof linha, p)) {
            // "+F2:<n>:<bits>:<signs/s>:<verifies/s>" in machine-readable output.
            int n = 0, bits = 0;
            double sign = 0, verify = 0;
            if (std::sscanf(linha, "+F2:%d:%d:%lf:%lf", &n, &bits, &sign, &verify) == 4 && bits == 2048 && sign > 0) ms = 1000.0 / sign;
        }
        if (p) pclose(p);
    }
    state.counters["openssl_sign_ms"] = ms;
}
BENCHMARK(OpensslSpeedRsa2048)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Validation of the text just signed (its parsed document is reused).
void SomenteValidar50Itens(benchmark::State& state) {
    const std::string assinado = assinarXml(nfe50(), *certificado());
    for (auto _ : state) validarNFe(assinado, pastaSchemas());
}
BENCHMARK(SomenteValidar50Itens)->Unit(benchmark::kMillisecond);

// Validation of a text that is not the one just signed: parsed at every call.
void SomenteValidar50ItensTextoLido(benchmark::State& state) {
    const std::string assinado = assinarXml(nfe50(), *certificado());
    ParametrosNFe outro;
    outro.nNF = 2;
    assinarXml(nfceExemplo(outro), *certificado());
    for (auto _ : state) validarNFe(assinado, pastaSchemas());
}
BENCHMARK(SomenteValidar50ItensTextoLido)->Unit(benchmark::kMillisecond);

// The same work with the command-line tools: xmlsec1 --sign on a template, xmllint --schema.
void Xmlsec1EXmllint50Itens(benchmark::State& state) {
    const auto& c = certificados();
    fs::path pasta = pastaTemporaria("bench-cli");
    std::string xml = nfe50();
    const std::string chave = chaveNFe({});
    xml.insert(xml.rfind("</NFe>"),
               "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
               "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
               "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#NFe" + chave +
               "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
               "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
               "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue/></Reference></SignedInfo>"
               "<SignatureValue/><KeyInfo><X509Data><X509Certificate/></X509Data></KeyInfo></Signature>");
    std::ofstream(pasta / "modelo.xml") << xml;
    const std::string assinar = "xmlsec1 --sign --id-attr:Id infNFe --pkcs12 '" + (c.pasta / "cliente.pfx").string() +
                                "' --pwd \"$(cat '" + (c.pasta / "cliente.pin").string() + "')\" --output '" +
                                (pasta / "assinado.xml").string() + "' '" + (pasta / "modelo.xml").string() + "' 2>/dev/null";
    const std::string validar = "xmllint --noout --schema '" + (pastaSchemas() / "nfe_v4.00.xsd").string() + "' '" +
                                (pasta / "assinado.xml").string() + "' 2>/dev/null";
    for (auto _ : state)
        if (!executar(assinar) || !executar(validar)) state.SkipWithError("xmlsec1/xmllint falhou");
    state.counters["docs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(Xmlsec1EXmllint50Itens)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

#ifdef TKAVLO_NFCE
// Checking a signed 50-item NFC-e file as whole processes: `nfce validar` (schema, signature,
// the key's fields) against `xmlsec1 --verify` + `xmllint --schema` on the same file.
const fs::path& arquivoAssinado50Itens() {
    static const fs::path arquivo = [] {
        fs::path a = pastaTemporaria("bench-validar") / "nfe.xml";
        std::ofstream(a) << assinarXml(nfe50(), *certificado());
        return a;
    }();
    return arquivo;
}

void NfceValidarProcesso50Itens(benchmark::State& state) {
    const std::string comando = std::string("'") + TKAVLO_NFCE + "' validar '" + arquivoAssinado50Itens().string() +
                                "' --schemas '" + pastaSchemas().string() + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (!executar(comando)) state.SkipWithError("nfce validar recusou o documento");
}
BENCHMARK(NfceValidarProcesso50Itens)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

void Xmlsec1VerifyEXmllint50Itens(benchmark::State& state) {
    const std::string arquivo = arquivoAssinado50Itens().string();
    const std::string comando = "xmlsec1 --verify --id-attr:Id infNFe --trusted-pem '" +
                                (certificados().pasta / "ca.pem").string() + "' '" + arquivo +
                                "' >/dev/null 2>&1 && xmllint --noout --schema '" +
                                (pastaSchemas() / "nfe_v4.00.xsd").string() + "' '" + arquivo + "' >/dev/null 2>&1";
    for (auto _ : state)
        if (!executar(comando)) state.SkipWithError("xmlsec1/xmllint recusou o documento");
}
BENCHMARK(Xmlsec1VerifyEXmllint50Itens)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();
#endif

void EnvioEConsultaNoSimulador(benchmark::State& state) {
    auto cert = certificado();
    fs::path pasta = pastaTemporaria("bench-sim");
    ProcessoSimulador sim(pasta / "sim", "100");
    ConfigWebServices cfg;
    cfg.uf = "RS";
    cfg.ambiente = 2;
    const std::string url = sim.url();
    cfg.resolvedor = [url](const std::string&, const std::string&, const std::string&, int) {
        return EnderecoServico{url, "", ""};
    };
    cfg.transporte.certificado = cert;
    cfg.transporte.caBundle = certificados().pasta / "ca.pem";
    cfg.pastaArquivos = pasta / "Danfes";
    WebServicesNFe ws(cfg);
    int numero = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ParametrosNFe p;
        p.nNF = ++numero;
        p.itens = 5;
        DocumentoNFe d;
        d.chave = chaveNFe(p);
        d.nNF = std::to_string(p.nNF);
        d.cUF = p.cUF;
        d.tpAmb = p.tpAmb;
        d.xmlAssinado = assinarXml(nfceExemplo(p), *cert);
        d.digestValue = lerAssinatura(d.xmlAssinado).digestValue;
        d.nomeArq = pasta / "Danfes" / (d.chave + "-nfe.xml");
        std::vector<DocumentoNFe> docs{d};
        state.ResumeTiming();
        if (!ws.autorizarOuFalhar(docs, "1") || !ws.consulta(docs, d.chave)) state.SkipWithError("ida e volta falhou");
    }
}
BENCHMARK(EnvioEConsultaNoSimulador)->Unit(benchmark::kMillisecond)->Iterations(30)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
