/*
 * Builds the service status answer and the answers a paused authority gives in place of a
 * service's own. One table, keyed by the root element of the request, decides which services can
 * be paused, which web service name they answer under and which element wraps the answer.
 * servicoParalisavel, servicoDe and respostaParalisado read that table, so a new row reaches the
 * three together.
 */
#include "ServicoStatus.h"

#include <map>

#include "fiscal/exchange/Validador.h"

namespace sefazsim {

namespace {

const std::string kNs = tkavlo::fiscal::exchange::kNamespaceNFe;
const std::string kVerAplic = "SEFAZ-SIM_1.0";

struct Servico {
    std::string nome, retorno;
};

const std::map<std::string, Servico>& servicos() {
    static const std::map<std::string, Servico> s{
        {"enviNFe", {"NFeAutorizacao4", "retEnviNFe"}},
        {"consReciNFe", {"NFeRetAutorizacao4", "retConsReciNFe"}},
        {"consSitNFe", {"NFeConsultaProtocolo4", "retConsSitNFe"}},
        {"consStatServ", {"NFeStatusServico4", "retConsStatServ"}},
    };
    return s;
}

// Codes other than 107 and 108 share the last text, which is how 109 gets its reason.
std::string motivo(int cStat) {
    switch (cStat) {
        case 107: return "Servico em Operacao";
        case 108: return "Servico Paralisado Momentaneamente (curto prazo)";
        default: return "Servico Paralisado sem Previsao";
    }
}

std::string ambiente(int tpAmb) { return std::to_string(tpAmb == 1 ? 1 : 2); }

}  // namespace

std::string respostaStatus(int tpAmb, const std::string& cUF, const Cenario& cenario, const std::string& dhRecbto) {
    // Zero in paralisado means the scenario does not pause the authority.
    const int cStat = cenario.paralisado ? cenario.paralisado : 107;
    return "<retConsStatServ xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + ambiente(tpAmb) + "</tpAmb><verAplic>" +
           kVerAplic + "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + motivo(cStat) +
           "</xMotivo><cUF>" + cUF + "</cUF><dhRecbto>" + dhRecbto + "</dhRecbto>" +
           (cStat == 107 ? "<tMed>1</tMed>" : "") + "</retConsStatServ>";
}

bool servicoParalisavel(const std::string& raiz) { return servicos().count(raiz) > 0; }

std::string servicoDe(const std::string& raiz) {
    auto it = servicos().find(raiz);
    // An unlisted root falls back to the authorisation service, the same choice respostaParalisado
    // makes with retEnviNFe.
    return it == servicos().end() ? "NFeAutorizacao4" : it->second.nome;
}

std::string respostaParalisado(const std::string& raiz, int tpAmb, int cStat, const std::string& dhRecbto) {
    auto it = servicos().find(raiz);
    const std::string ret = it == servicos().end() ? "retEnviNFe" : it->second.retorno;
    return "<" + ret + " xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + ambiente(tpAmb) + "</tpAmb><verAplic>" +
           kVerAplic + "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + motivo(cStat) +
           "</xMotivo><cUF>43</cUF><dhRecbto>" + dhRecbto + "</dhRecbto></" + ret + ">";
}

}  // namespace sefazsim
