/*
 * Answers event requests by validating the batch, judging its single event against the stored
 * records, and writing an accepted event to its own file. Those files are the only memory of
 * cancellations: the query methods scan the folder by name, and the judging step uses the same
 * scan to refuse a second cancellation. The file name therefore ties writer and readers together
 * and must change in both at once. A rejected event leaves no file.
 */
#include "ServicoEventos.h"

#include <algorithm>

#include "core/arquivo.hpp"
#include "fiscal/exchange/Eventos.h"
#include "fiscal/exchange/MensagemXml.h"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/WebServices.h"

namespace sefazsim {

using namespace tkavlo::fiscal::exchange;
namespace fs = std::filesystem;

namespace {

const std::string kNs = kNamespaceNFe;
const std::string kVerAplic = "SEFAZ-SIM_1.0";

// The records also hold denied documents, so a stored protocol alone does not prove authorisation.
bool autorizado(int cStat) { return cStat == 100 || cStat == 150; }

}  // namespace

ServicoEventos::ServicoEventos(Contexto contexto, std::function<int()> prazoMinutos, std::function<std::time_t()> relogio)
    : c_(std::move(contexto)), prazoMinutos_(std::move(prazoMinutos)), relogio_(std::move(relogio)) {
    // An existing folder is kept as it is, so registered events survive a restart.
    fs::create_directories(c_.dados / "eventos");
    Schema::carregar(c_.schemas / "envEvento_v1.00.xsd");
}

bool ServicoEventos::cancelada(const std::string& chave) const {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c_.dados / "eventos", ec)) {
        const std::string nome = e.path().filename().string();
        // Matches up to the event type and ignores the sequence number, so any registered
        // cancellation counts.
        if (nome.starts_with(chave + "-" + kEventoCancelamento) ||
            nome.starts_with(chave + "-" + kEventoCancelamentoSubstituicao))
            return true;
    }
    return false;
}

std::string ServicoEventos::eventosDaChave(const std::string& chave) const {
    std::vector<fs::path> arquivos;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c_.dados / "eventos", ec))
        if (e.path().filename().string().starts_with(chave + "-")) arquivos.push_back(e.path());
    // Directory iteration has no defined order. Sorting by name orders by type and then sequence,
    // where the two-digit padding puts "02" before "10".
    std::sort(arquivos.begin(), arquivos.end());
    std::string eventos;
    // An XML declaration may stand only at the start of a document, so each one is dropped before
    // joining.
    for (const auto& a : arquivos) eventos += std::string(semDeclaracao(lerArquivo(a)));
    return eventos;
}

std::string ServicoEventos::atender(xmlNodePtr env) {
    std::vector<xmlNodePtr> eventos = XmlLido::filhos(env, "evento");
    xmlNodePtr primeiro = eventos.empty() ? nullptr : XmlLido::filho(eventos.front(), "infEvento");
    const int tpAmb = XmlLido::texto(primeiro, "tpAmb") == "1" ? 1 : 2;
    // Built before validation, because schema rejections need it too; idLote is still raw sender
    // text and has to be escaped.
    const std::string cabecalho = "<retEnvEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>" +
                                  escaparXml(XmlLido::texto(env, "idLote")) + "</idLote><tpAmb>" +
                                  std::to_string(tpAmb) + "</tpAmb><verAplic>" + kVerAplic +
                                  "</verAplic><cOrgao>43</cOrgao>";
    auto lote = [&](int cStat, const std::string& xMotivo, const std::string& retornos) {
        return cabecalho + "<cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo>" + retornos +
               "</retEnvEvento>";
    };
    // The generic layout first, then that of the event type.
    const std::string tp = XmlLido::texto(primeiro, "tpEvento");
    const char* especifico = tp == kEventoCancelamento              ? "envEventoCancNFe_v1.00.xsd"
                             : tp == kEventoCancelamentoSubstituicao ? "envEventoCancSubst_v1.00.xsd"
                                                                     : nullptr;
    // The order matters: an unknown event type leaves `especifico` null, and that test must stop
    // the chain before the pointer becomes part of a path.
    if (!Schema::carregar(c_.schemas / "envEvento_v1.00.xsd")->validar(env).empty() || !especifico ||
        !Schema::carregar(c_.schemas / especifico)->validar(env).empty())
        return lote(215, "Rejeicao: Falha no schema XML", "");
    if (eventos.size() != 1) return lote(491, "Rejeicao: O tpEvento informado invalido", "");
    std::string procEvento;
    // 128 only says the batch was processed. An event refused inside it still gets this outer
    // status, with its own cStat in the nested retEvento.
    return lote(128, "Lote de Evento Processado", avaliar(eventos.front(), tpAmb, procEvento));
}

// Judges one event in a chain of early returns, from signature to record to deadline; only the
// last steps write anything, and `procEvento` is filled only on acceptance.
std::string ServicoEventos::avaliar(xmlNodePtr evento, int tpAmb, std::string& procEvento) {
    xmlNodePtr inf = XmlLido::filho(evento, "infEvento");
    const std::string chave = XmlLido::texto(inf, "chNFe");
    const std::string tp = XmlLido::texto(inf, "tpEvento");
    const int seq = std::atoi(XmlLido::texto(inf, "nSeqEvento").c_str());
    const int cUF = std::atoi(chave.substr(0, 2).c_str());
    xmlNodePtr det = XmlLido::filho(inf, "detEvento");
    auto retorno = [&](int cStat, const std::string& xMotivo, const std::string& nProt) {
        return "<retEvento versao=\"1.00\"><infEvento><tpAmb>" + std::to_string(tpAmb == 1 ? 1 : 2) +
               "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cOrgao>" + escaparXml(XmlLido::texto(inf, "cOrgao")) +
               "</cOrgao><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo + "</xMotivo><chNFe>" +
               escaparXml(chave) + "</chNFe><tpEvento>" + escaparXml(tp) + "</tpEvento><xEvento>" +
               (tp == kEventoCancelamento ? "Cancelamento registrado" : "Cancelamento por substituicao registrado") +
               "</xEvento><nSeqEvento>" + std::to_string(seq) + "</nSeqEvento><dhRegEvento>" + c_.agora() +
               "</dhRegEvento>" + (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") + "</infEvento></retEvento>";
    };
    std::string cnpjCertificado;
    if (!verificarAssinatura(c_, evento, "infEvento", cnpjCertificado).empty())
        return retorno(297, "Rejeicao: Assinatura difere do calculado", "");
    if (cnpjCertificado.empty()) return retorno(292, "Rejeicao: Certificado Assinatura sem CNPJ", "");
    const std::string cnpjAutor = XmlLido::texto(inf, "CNPJ");
    // The first eight characters name the company and the rest the establishment, so a head
    // office's certificate can sign for a branch.
    if (cnpjAutor.substr(0, 8) != cnpjCertificado.substr(0, 8))
        return retorno(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital", "");
    // The Id must repeat the fields, with the sequence in two digits: type 110111 and sequence 1
    // give "ID110111", the key, then "01".
    if (XmlLido::atributo(inf, "Id") != "ID" + tp + chave + (seq < 10 ? "0" : "") + std::to_string(seq))
        return retorno(215, "Rejeicao: Falha no schema XML", "");
    if (!chaveValida(chave)) return retorno(236, "Rejeicao: Chave de Acesso com digito verificador invalido", "");
    // Characters 6 to 19 of the key hold the issuer, after two for the state and four for year and
    // month. Here the full CNPJ must match, not just its base.
    if (chave.substr(6, 14) != cnpjAutor) return retorno(574, "Rejeicao: O autor do evento diverge do emissor da NF-e", "");
    const std::string protocolo = protocoloArmazenado(c_, chave);
    if (protocolo.empty()) return retorno(217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ", "");
    const fs::path arquivo = c_.dados / "eventos" / (chave + "-" + tp + "-" + (seq < 10 ? "0" : "") + std::to_string(seq) + ".xml");
    // Tested before the document's state, so repeating a registered event answers 573; a new
    // sequence number for a cancelled document falls through to 580.
    if (fs::exists(arquivo)) return retorno(573, "Rejeicao: Duplicidade de Evento", "");
    if (!autorizado(statusDoProtocolo(protocolo)) || cancelada(chave))
        return retorno(580, "Rejeicao: O evento exige uma NF-e autorizada", "");
    if (XmlLido::texto(det, "nProt") != campoDoProtocolo(protocolo, "nProt"))
        return retorno(222, "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado", "");
    const std::time_t autorizacao = instante(campoDoProtocolo(protocolo, "dhRecbto"));
    const int prazo = prazoMinutos_();  // 0 or less: no cancellation is in time
    // An unreadable authorisation time counts as late. The limit itself is still in time: with 30
    // minutes, 1800 seconds pass and 1801 do not.
    if (autorizacao < 0 || prazo <= 0 || relogio_() - autorizacao > static_cast<std::time_t>(prazo) * 60)
        return retorno(501, "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao", "");
    if (tp == kEventoCancelamentoSubstituicao) {
        // The replacing document must be authorised and still valid, and be another one.
        const std::string ref = XmlLido::texto(det, "chNFeRef");
        const std::string protRef = protocoloArmazenado(c_, ref);
        if (ref == chave || protRef.empty() || !autorizado(statusDoProtocolo(protRef)) || cancelada(ref))
            return retorno(494, "Rejeicao: Chave de Acesso inexistente [chNFeRef]", "");
    }
    // The protocol number is drawn only here, so rejected events use none up.
    const std::string ret = retorno(135, "Evento registrado e vinculado a NF-e", c_.novoProtocolo(cUF));
    procEvento = montarProcEventoNFe(XmlLido::serializar(evento), ret);
    // Written before the answer is returned, so a confirmed cancellation is already visible to the
    // next lookup.
    tkavlo::fiscal::GravarArquivoDuravel(arquivo, procEvento);
    return ret;
}

}  // namespace sefazsim
