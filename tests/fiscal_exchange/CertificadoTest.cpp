/*
 * Checks how a client certificate is found and opened. Each test puts .pfx files into a fresh
 * folder, either copied from the shared generated set or issued on the spot with emitirCliente,
 * then opens one by serial number or by path. The searches must tolerate foreign and damaged
 * files, yet refuse an ambiguous serial. Failures are judged by the text of ErroFiscal, which must
 * help the user without repeating the PIN.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "KitTeste.h"
#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/Erro.h"

using namespace tkavlo::fiscal::exchange;
using namespace tkavlo::fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

// Only ErroFiscal is turned into text; another exception escapes and fails the test. The fixed
// text for "no error" makes a later find() fail with a readable message.
std::string mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErroFiscal& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// Works on a copy, so a test can add files beside it without touching the set that certificados()
// shares across the process.
fs::path pastaCom(const std::string& nome, const fs::path& pfx) {
    fs::path p = pastaTemporaria(nome);
    fs::copy_file(pfx, p / pfx.filename());
    return p;
}

}  // namespace

TEST(Certificado, SerieEmQualquerFormaSelecionaOCertificadoEleCnpjDoOtherName) {
    const auto& c = certificados();
    fs::path pasta = pastaCom("cert-serie", c.pasta / "cliente.pfx");
    // Another company's certificate with another PIN in the same folder does not get in the way.
    emitirCliente(pasta / "outra.pfx", "OUTRA:99888777000161", "", "ABCDEF01", 30, "outro-pin");
    std::string minusculas = c.serie;
    for (auto& ch : minusculas) ch = static_cast<char>(std::tolower(ch));
    std::string separada;
    // A colon goes before each even index except 0, so "5EED" would become "5E:ED".
    for (size_t i = 0; i < c.serie.size(); ++i) separada += (i && i % 2 == 0 ? ":" : "") + c.serie.substr(i, 1);
    // The last form adds leading zeros and a space, which normalisation has to drop as well.
    for (const std::string& serie : {c.serie, minusculas, separada, "00 " + separada}) {
        SCOPED_TRACE(serie);
        auto cert = Certificado::abrirDaPasta(pasta, serie, c.pin);
        EXPECT_EQ(cert->numeroSerie(), Certificado::normalizarSerie(c.serie));
        EXPECT_EQ(cert->cnpj(), "11222333000181");
        EXPECT_FALSE(cert->expirado());
        EXPECT_EQ(cert->validadeTexto().size(), 10u);
    }
}

TEST(Certificado, CnpjDoOtherNameEmOctetStringOuDoNomeComum) {
    fs::path pasta = pastaTemporaria("cert-cnpj");
    struct Caso {
        // The first case carries two different CNPJs, which proves that the otherName wins over
        // the common name. The last has neither and must give an empty text, not an error.
        std::string cn, san, esperado;
    } casos[] = {
        {"EMPRESA A:11222333000181", "otherName:2.16.76.1.3.3;OCTETSTRING:45997418000153", "45997418000153"},
        {"EMPRESA B:11222333000181", "", "11222333000181"},
        {"EMPRESA C", "", ""},
    };
    int n = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cn);
        // The counter keeps file, PIN and serial apart: the first case is c0.pfx with PIN p0 and
        // serial 10000.
        std::string pin = "p" + std::to_string(n);
        fs::path pfx = emitirCliente(pasta / ("c" + std::to_string(n) + ".pfx"), caso.cn, caso.san,
                                     "1000" + std::to_string(n), 30, pin);
        ++n;
        EXPECT_EQ(Certificado::abrirArquivo(pfx, pin)->cnpj(), caso.esperado);
    }
}

TEST(Certificado, ArquivoLegadoRc2AbreComOProvedorLegado) {
    fs::path pasta = pastaTemporaria("cert-legado");
    // The last argument makes openssl export with -legacy, whose old ciphers OpenSSL 3 opens only
    // through its legacy provider.
    fs::path pfx = emitirCliente(pasta / "legado.pfx", "LEGADO:11222333000181", "", "5EED", 30, "1234", true);
    auto cert = Certificado::abrirDaPasta(pasta, "5eed", "1234");
    EXPECT_EQ(cert->numeroSerie(), "5EED");
}

TEST(Certificado, ErrosEmPortuguesSemOPin) {
    const auto& c = certificados();
    fs::path pasta = pastaCom("cert-erros", c.pasta / "cliente.pfx");
    const std::string pinErrado = "PIN-ERRADO-123";

    std::string senha = mensagem([&] { Certificado::abrirDaPasta(pasta, c.serie, pinErrado); });
    EXPECT_NE(senha.find("Senha (PIN) inválida"), std::string::npos) << senha;
    EXPECT_EQ(senha.find(pinErrado), std::string::npos);

    // The message shows the normalised serial: the leading zero of 0BADC0DE is gone.
    std::string ausente = mensagem([&] { Certificado::abrirDaPasta(pasta, "0BADC0DE", c.pin); });
    EXPECT_NE(ausente.find("Número de Série BADC0DE"), std::string::npos) << ausente;

    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the search starts.
    std::ofstream(pasta / "lixo.pfx") << "isto nao e um PKCS#12";
    EXPECT_NO_THROW(Certificado::abrirDaPasta(pasta, c.serie, c.pin));  // a damaged file does not block the search
    std::string lixo = mensagem([&] { Certificado::abrirArquivo(pasta / "lixo.pfx", c.pin); });
    EXPECT_NE(lixo.find("não é PKCS#12"), std::string::npos) << lixo;

    // The copy has the same serial under the other extension, so this also shows that .p12 files
    // are searched. Two matches must raise an error instead of one being picked silently.
    fs::copy_file(c.pasta / "cliente.pfx", pasta / "copia.p12");
    std::string duplicado = mensagem([&] { Certificado::abrirDaPasta(pasta, c.serie, c.pin); });
    EXPECT_NE(duplicado.find("Mais de um Certificado Digital"), std::string::npos) << duplicado;
    EXPECT_EQ(duplicado.find(c.pin), std::string::npos);
}

TEST(Certificado, ExpiradoInformaAData) {
    fs::path pasta = pastaTemporaria("cert-expirado");
    // With -1 days the end of validity lies before the moment of issue.
    fs::path pfx = emitirCliente(pasta / "velho.pfx", "VELHO:11222333000181", "", "0DEAD", -1, "1234");
    // Opening an expired certificate works; the error comes only from verificarValidade(), so
    // callers can still read its data.
    auto cert = Certificado::abrirArquivo(pfx, "1234");
    EXPECT_TRUE(cert->expirado());
    std::string m = mensagem([&] { cert->verificarValidade(); });
    EXPECT_EQ(m, "Data de Validade do Certificado já expirou: " + cert->validadeTexto());
}
