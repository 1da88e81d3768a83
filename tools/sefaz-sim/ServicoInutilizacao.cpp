/*
 * Answers a request to void a range of invoice numbers and remembers the granted ranges as files
 * whose names carry the range itself. atender runs its checks in a fixed order, from schema and
 * signature through issuer and year to numbers already issued or voided, and the first that fails
 * decides the cStat. A request that passes draws a protocol number and is written to disk together
 * with its answer. inutilizado reads the same folder back, so granted ranges survive a restart.
 */
#include "ServicoInutilizacao.h"

#include <cstdio>

#include "core/arquivo.hpp"
#include "fiscal/exchange/Inutilizacao.h"
#include "fiscal/exchange/MensagemXml.h"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"

namespace sefazsim {

using namespace tkavlo::fiscal::exchange;
namespace fs = std::filesystem;

namespace {

const std::string kNs = kNamespaceNFe;
const std::string kVerAplic = "SEFAZ-SIM_1.0";

struct Faixa {
    std::string cnpj;
    int modelo = 0, serie = 0;
    long inicio = 0, fim = 0;
};

// <CNPJ>-<mod>-<serie>-<first>-<last>
std::string nomeFaixa(const Faixa& f) {
    char buf[96];
    // Model 65, series 1, numbers 10 to 20 give <CNPJ>-65-001-000000010-000000020. lerFaixa parses
    // this layout back, so the two formats have to change together.
    std::snprintf(buf, sizeof buf, "%s-%02d-%03d-%09ld-%09ld", f.cnpj.c_str(), f.modelo, f.serie, f.inicio, f.fim);
    return buf;
}

bool lerFaixa(const std::string& nome, Faixa& f) {
    char cnpj[20] = {};
    // Zero padding is harmless because %d and %ld read decimal: 001 becomes 1. A name that does
    // not yield the five fields is reported as no range, and the caller skips that file.
    if (std::sscanf(nome.c_str(), "%14[0-9A-Z]-%d-%d-%ld-%ld", cnpj, &f.modelo, &f.serie, &f.inicio, &f.fim) != 5) return false;
    f.cnpj = cnpj;
    return true;
}

}  // namespace

ServicoInutilizacao::ServicoInutilizacao(Contexto contexto, std::function<std::time_t()> relogio)
    : c_(std::move(contexto)), relogio_(std::move(relogio)) {
    fs::create_directories(c_.dados / "inutilizadas");
    Schema::carregar(c_.schemas / "inutNFe_v4.00.xsd");
}

bool ServicoInutilizacao::inutilizado(const std::string& cnpj, int modelo, int serie, long de, long ate) const {
    // With the error code, a folder that cannot be opened gives an empty loop and the answer false
    // instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c_.dados / "inutilizadas", ec)) {
        Faixa f;
        // Both ends are inclusive, so two ranges overlap when each starts no later than the other
        // ends. A stored 10-20 against a requested 20-25 matches: 20 <= 20 and 10 <= 25.
        if (lerFaixa(e.path().stem().string(), f) && f.cnpj == cnpj && f.modelo == modelo && f.serie == serie &&
            de <= f.fim && f.inicio <= ate)
            return true;
    }
    return false;
}

std::string ServicoInutilizacao::atender(xmlNodePtr inut) {
    xmlNodePtr inf = XmlLido::filho(inut, "infInut");
    const int tpAmb = XmlLido::texto(inf, "tpAmb") == "1" ? 1 : 2;
    const std::string cUF = XmlLido::texto(inf, "cUF");
    Faixa faixa;
    faixa.cnpj = XmlLido::texto(inf, "CNPJ");
    faixa.modelo = std::atoi(XmlLido::texto(inf, "mod").c_str());
    faixa.serie = std::atoi(XmlLido::texto(inf, "serie").c_str());
    faixa.inicio = std::atol(XmlLido::texto(inf, "nNFIni").c_str());
    faixa.fim = std::atol(XmlLido::texto(inf, "nNFFin").c_str());
    // An empty nProt marks a refusal, whose answer leaves out the range fields and the protocol. A
    // cUF that is not two characters long is replaced by 43.
    auto ret = [&](int cStat, const std::string& xMotivo, const std::string& nProt) {
        std::string r = "<retInutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut><tpAmb>" + std::to_string(tpAmb) +
                        "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>" + std::to_string(cStat) +
                        "</cStat><xMotivo>" + xMotivo + "</xMotivo><cUF>" + (cUF.size() == 2 ? escaparXml(cUF) : "43") +
                        "</cUF>";
        if (!nProt.empty())
            r += "<ano>" + escaparXml(XmlLido::texto(inf, "ano")) + "</ano><CNPJ>" + escaparXml(faixa.cnpj) +
                 "</CNPJ><mod>" + escaparXml(XmlLido::texto(inf, "mod")) + "</mod><serie>" +
                 std::to_string(faixa.serie) + "</serie><nNFIni>" + std::to_string(faixa.inicio) +
                 "</nNFIni><nNFFin>" + std::to_string(faixa.fim) + "</nNFFin>";
        r += "<dhRecbto>" + c_.agora() + "</dhRecbto>" + (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") +
             "</infInut></retInutNFe>";
        return r;
    };
    if (!Schema::carregar(c_.schemas / "inutNFe_v4.00.xsd")->validar(inut).empty())
        return ret(215, "Rejeicao: Falha no schema XML", "");
    std::string cnpjCertificado;
    // The returned text describes the failure, so empty means the signature holds; the
    // certificate's CNPJ comes back through the last argument.
    if (!verificarAssinatura(c_, inut, "infInut", cnpjCertificado).empty())
        return ret(297, "Rejeicao: Assinatura difere do calculado", "");
    if (cnpjCertificado.empty()) return ret(292, "Rejeicao: Certificado Assinatura sem CNPJ", "");
    if (faixa.cnpj.substr(0, 8) != cnpjCertificado.substr(0, 8))
        return ret(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital", "");
    std::tm hoje{};
    const std::time_t t = relogio_();
    gmtime_r(&t, &hoje);
    const int ano = std::atoi(XmlLido::texto(inf, "ano").c_str());
    // Both sides are two-digit years: in 2025 tm_year is 125, and 125 % 100 gives 25.
    if (ano > hoje.tm_year % 100) return ret(453, "Rejeicao: Ano de inutilizacao nao pode ser superior ao Ano atual", "");
    if (ano < 6) return ret(454, "Rejeicao: Ano de inutilizacao nao pode ser inferior a 2006", "");
    if (faixa.inicio > faixa.fim)
        return ret(215, "Rejeicao: Falha no schema XML", "");
    // A number the authority already issued (authorised or denied) cannot be voided.
    for (const std::string& chave : chavesArmazenadas(c_)) {
        const long numero = std::atol(chave.substr(25, 9).c_str());
        if (chave.substr(6, 14) == faixa.cnpj && std::atoi(chave.substr(20, 2).c_str()) == faixa.modelo &&
            std::atoi(chave.substr(22, 3).c_str()) == faixa.serie && numero >= faixa.inicio && numero <= faixa.fim)
            return ret(241, "Rejeicao: Um numero da faixa ja foi utilizado", "");
    }
    if (inutilizado(faixa.cnpj, faixa.modelo, faixa.serie, faixa.inicio, faixa.fim))
        return ret(256, "Rejeicao: Uma NF-e da faixa ja esta inutilizada na Base de dados da SEFAZ", "");
    // Drawn after the last check, so a refused request uses up no protocol number.
    const std::string resposta = ret(102, "Inutilizacao de numero homologado", c_.novoProtocolo(std::atoi(cUF.c_str())));
    tkavlo::fiscal::GravarArquivoDuravel(c_.dados / "inutilizadas" / (nomeFaixa(faixa) + ".xml"),
                                         montarProcInutNFe(XmlLido::serializar(inut), resposta));
    return resposta;
}

}  // namespace sefazsim
