/*
 * Builds, validates, sends and reads back the cancellation events of a fiscal document. The XML is
 * concatenated by hand on one line, signed, and from then on only cut out and wrapped as text,
 * because rewriting signed content would break its signature. enviarEvento drives the exchange: it
 * wraps the signed event in a batch, checks it against the schema when a folder is given, sends
 * it, parses the answer, and joins request and verdict into a procEventoNFe if the event was
 * registered. The event type decides the description, the extra elements and the schema, and the
 * three must agree.
 */
#include "fiscal/exchange/Eventos.h"

#include <cstdio>

#include "core/texto.hpp"
#include "key/chave.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/MensagemXml.h"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"

namespace tkavlo::fiscal::exchange {

namespace {

const std::string kNs = kNamespaceNFe;

// Pads to a minimum of two digits, 1 becoming "01"; a wider number is not cut, so 110 stays "110".
std::string doisDigitos(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

}  // namespace

bool eventoRegistrado(int cStat) { return cStat == 135 || cStat == 136 || cStat == 155; }

std::string EventoNFe::id() const { return "ID" + tpEvento + chNFe + doisDigitos(nSeqEvento); }

std::string EventoNFe::descEvento() const {
    return tpEvento == kEventoCancelamentoSubstituicao ? "Cancelamento por substituicao" : "Cancelamento";
}

// The Id attribute comes from the same fields that are written below it, so changing a field after
// this call leaves both the Id and the signature out of step with the event.
std::string montarEvento(const EventoNFe& e) {
    std::string x = "<evento xmlns=\"" + kNs + "\" versao=\"1.00\"><infEvento Id=\"" + escaparXml(e.id()) + "\">";
    x += "<cOrgao>" + doisDigitos(e.cOrgao) + "</cOrgao><tpAmb>" + std::to_string(e.tpAmb) + "</tpAmb>";
    x += "<CNPJ>" + escaparXml(e.cnpj) + "</CNPJ><chNFe>" + escaparXml(e.chNFe) + "</chNFe>";
    x += "<dhEvento>" + escaparXml(e.dhEvento) + "</dhEvento><tpEvento>" + escaparXml(e.tpEvento) + "</tpEvento>";
    x += "<nSeqEvento>" + std::to_string(e.nSeqEvento) + "</nSeqEvento><verEvento>1.00</verEvento>";
    x += "<detEvento versao=\"1.00\"><descEvento>" + e.descEvento() + "</descEvento>";
    // The schema fixes the order of elements, which is why the substitution-only ones are added in
    // two places: the author group before nProt, and chNFeRef after xJust.
    if (e.tpEvento == kEventoCancelamentoSubstituicao) {
        x += "<cOrgaoAutor>" + doisDigitos(e.cOrgaoAutor) + "</cOrgaoAutor><tpAutor>1</tpAutor>";
        x += "<verAplic>" + escaparXml(e.verAplic) + "</verAplic>";
    }
    x += "<nProt>" + escaparXml(e.nProt) + "</nProt><xJust>" + escaparXml(e.xJust) + "</xJust>";
    if (e.tpEvento == kEventoCancelamentoSubstituicao) x += "<chNFeRef>" + escaparXml(e.chNFeRef) + "</chNFeRef>";
    x += "</detEvento></infEvento></evento>";
    return x;
}

std::string assinarEvento(const EventoNFe& e, const Certificado& certificado) {
    return assinarXml(montarEvento(e), certificado, "evento", "infEvento");
}

std::string montarEnvEvento(std::string_view eventoAssinado, std::string_view idLote) {
    // Only the evento element is taken, so a declaration or wrapper around the signed text does
    // not end up inside the batch.
    const std::string evento = recortar(eventoAssinado, "evento", "evento");
    if (evento.empty()) throw ErroFiscal("Evento não encontrado no XML");
    return "<envEvento xmlns=\"" + kNs + "\" versao=\"1.00\"><idLote>" + escaparXml(idLote) + "</idLote>" + evento +
           "</envEvento>";
}

// An XML declaration is legal only at the very start of a document, so one is written here and any
// in front of retEvento is dropped.
std::string montarProcEventoNFe(std::string_view eventoAssinado, std::string_view retEvento) {
    return std::string(kDeclaracaoUtf8) + "<procEventoNFe xmlns=\"" + kNs + "\" versao=\"1.00\">" +
           recortar(eventoAssinado, "evento", "evento") + std::string(semDeclaracao(retEvento)) + "</procEventoNFe>";
}

void validarEnvEvento(std::string_view envEvento, std::string_view tpEvento, const std::filesystem::path& pastaSchemas) {
    // Every type other than 110112 is checked against the plain cancellation schema.
    const char* nome = tpEvento == kEventoCancelamentoSubstituicao ? "envEventoCancSubst" : "envEventoCancNFe";
    validarMensagem(envEvento, localizarSchema(pastaSchemas, nome, "1.00"), "Falha na validação do evento: ");
}

ResultadoEvento lerRetEnvEvento(std::string_view texto) {
    ResultadoEvento r;
    auto lido = XmlLido::ler(texto);
    xmlNodePtr ret = lido ? lido->raiz() : nullptr;
    // Text that does not parse and a root of another name end the same way: an error carrying the
    // received text, so the user sees what the server said.
    if (!ret || std::string_view(reinterpret_cast<const char*>(ret->name)) != "retEnvEvento")
        throw ErroFiscal("Erro ao obter resposta do webservice.\n" + std::string(texto));
    r.retWS = std::string(texto);
    r.idLote = XmlLido::texto(ret, "idLote");
    r.tpAmb = numeroXml(XmlLido::texto(ret, "tpAmb"));
    r.verAplic = XmlLido::texto(ret, "verAplic");
    r.cOrgao = numeroXml(XmlLido::texto(ret, "cOrgao"));
    r.cStat = numeroXml(XmlLido::texto(ret, "cStat"));
    // Msg starts as the reason given for the batch and is replaced below once the event has a
    // status of its own.
    r.xMotivo = r.Msg = XmlLido::texto(ret, "xMotivo");
    if (xmlNodePtr retEvento = XmlLido::filho(ret, "retEvento")) {
        xmlNodePtr inf = XmlLido::filho(retEvento, "infEvento");
        RetornoEvento& e = r.retEvento;
        e.tpAmb = numeroXml(XmlLido::texto(inf, "tpAmb"));
        e.verAplic = XmlLido::texto(inf, "verAplic");
        e.cOrgao = numeroXml(XmlLido::texto(inf, "cOrgao"));
        e.cStat = numeroXml(XmlLido::texto(inf, "cStat"));
        e.xMotivo = XmlLido::texto(inf, "xMotivo");
        e.chNFe = XmlLido::texto(inf, "chNFe");
        e.tpEvento = XmlLido::texto(inf, "tpEvento");
        e.xEvento = XmlLido::texto(inf, "xEvento");
        e.nSeqEvento = numeroXml(XmlLido::texto(inf, "nSeqEvento"));
        e.dhRegEvento = XmlLido::texto(inf, "dhRegEvento");
        e.nProt = XmlLido::texto(inf, "nProt");
        e.texto = recortar(texto, "retEvento", "retEvento");
        // Serialising the parsed node is the fallback when the element cannot be cut from the text
        // as it stands.
        if (e.texto.empty()) e.texto = XmlLido::serializar(retEvento);
        // numeroXml gives 0 for a missing or unreadable status, and then the batch's reason stays
        // in Msg.
        if (e.cStat) r.Msg = e.xMotivo;
    }
    return r;
}

ResultadoEvento enviarEvento(WebServicesNFe& ws, const EventoNFe& evento, const std::string& eventoAssinado,
                             const std::filesystem::path& pastaSchemas, const std::string& idLote) {
    PedidoServico p;
    p.operacao = "RecepcaoEvento";
    // In the 44-digit key the model follows state (2), year and month (4) and CNPJ (14), hence
    // offset 20. "55" selects NFe; any other model, or a key of another length, goes out as NFCe.
    p.modelo = evento.chNFe.size() == 44 && evento.chNFe.substr(20, 2) == "55" ? "NFe" : "NFCe";
    p.ambiente = evento.tpAmb;
    p.namespacePadrao = kNs + "/wsdl/NFeRecepcaoEvento4";
    p.acaoPadrao = p.namespacePadrao + "/nfeRecepcaoEvento";
    p.dadosMsg = montarEnvEvento(eventoAssinado, idLote);
    // The finished batch is validated, not the bare event, and a schema error throws before trocar
    // is called, so nothing has been sent.
    if (!pastaSchemas.empty()) validarEnvEvento(p.dadosMsg, evento.tpEvento, pastaSchemas);
    p.elementosResposta = {"nfeResultMsg", "nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult"};
    p.prefixo = ChaveDe(evento.chNFe) + "-" + evento.tpEvento + "-" + doisDigitos(evento.nSeqEvento);
    p.parteEnvio = "ped-eve";
    p.parteResposta = "eve";
    ResultadoWS troca;
    const std::string ret = ws.trocar(p, troca);
    ResultadoEvento r = lerRetEnvEvento(ret);
    // lerRetEnvEvento starts from an empty result and sees only the answer element, so the
    // envelope and raw answer are carried over from the exchange.
    r.envelope = troca.envelope;
    r.respostaBruta = troca.respostaBruta;
    // The retEvento as it came (the authority's signature, when it signs, must survive).
    const std::string recebido = recortar(troca.respostaBruta, "retEvento", "retEvento");
    if (!recebido.empty()) r.retEvento.texto = recebido;
    // Must follow the replacement above, so that the stored document holds the verdict as
    // received. The test looks at the event's own cStat; a batch that was accepted does not count
    // as a registered event.
    if (r.registrado()) r.procEventoNFe = montarProcEventoNFe(eventoAssinado, r.retEvento.texto);
    return r;
}

}  // namespace tkavlo::fiscal::exchange
