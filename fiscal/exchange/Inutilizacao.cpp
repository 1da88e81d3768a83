/*
 * Asks the authority to void a range of document numbers and reads its verdict. The request is
 * built as one line of XML, signed, and afterwards handled only as text so that the signature
 * holds. inutilizar takes the request already signed, together with the fields it was built from:
 * the fields choose the service and name the exchange files, while the signed text is what
 * travels. Both must therefore describe the same range. An accepted answer is joined to the
 * request in a ProcInutNFe.
 */
#include "fiscal/exchange/Inutilizacao.h"

#include <cstdio>

#include "core/uf.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Erro.h"
#include "fiscal/exchange/MensagemXml.h"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"

namespace tkavlo::fiscal::exchange {

namespace {

const std::string kNs = kNamespaceNFe;

// `largura` is a minimum: zeros(7, 3) gives "007" and zeros(1234, 3) gives "1234". The buffer has
// room for any 64-bit long at the widths used here.
std::string zeros(long n, int largura) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*ld", largura, n);
    return buf;
}

}  // namespace

// For state 35, year 2024, model 65, series 1 and numbers 10 to 12 the text is "ID" "35" "24", the
// CNPJ, then "65" "001" "000000010" "000000012". The 43 characters hold only if no field exceeds
// its width.
std::string PedidoInutilizacao::id() const {
    return "ID" + zeros(cUF, 2) + zeros(ano % 100, 2) + cnpj + zeros(modelo, 2) + zeros(serie, 3) + zeros(nNFIni, 9) +
           zeros(nNFFin, 9);
}

// Series and numbers are written without padding here although the Id pads them: series 1 is "001"
// in the Id and "1" in its element.
std::string montarInutilizacao(const PedidoInutilizacao& p) {
    return "<inutNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><infInut Id=\"" + escaparXml(p.id()) + "\"><tpAmb>" +
           std::to_string(p.tpAmb) + "</tpAmb><xServ>INUTILIZAR</xServ><cUF>" + zeros(p.cUF, 2) + "</cUF><ano>" +
           zeros(p.ano % 100, 2) + "</ano><CNPJ>" + escaparXml(p.cnpj) + "</CNPJ><mod>" + zeros(p.modelo, 2) +
           "</mod><serie>" + std::to_string(p.serie) + "</serie><nNFIni>" + std::to_string(p.nNFIni) +
           "</nNFIni><nNFFin>" + std::to_string(p.nNFFin) + "</nNFFin><xJust>" + escaparXml(p.xJust) +
           "</xJust></infInut></inutNFe>";
}

std::string assinarInutilizacao(const PedidoInutilizacao& p, const Certificado& certificado) {
    return assinarXml(montarInutilizacao(p), certificado, "inutNFe", "infInut");
}

std::string montarProcInutNFe(std::string_view inutAssinado, std::string_view retInutNFe) {
    return std::string(kDeclaracaoUtf8) + "<ProcInutNFe xmlns=\"" + kNs + "\" versao=\"4.00\">" +
           recortar(inutAssinado, "inutNFe", "inutNFe") + std::string(semDeclaracao(retInutNFe)) + "</ProcInutNFe>";
}

void validarInutilizacao(std::string_view inutAssinado, const std::filesystem::path& pastaSchemas) {
    validarMensagem(inutAssinado, localizarSchema(pastaSchemas, "inutNFe", "4.00"),
                    "Falha na validação da inutilização: ");
}

ResultadoInutilizacao lerRetInutNFe(std::string_view texto) {
    ResultadoInutilizacao r;
    auto lido = XmlLido::ler(texto);
    xmlNodePtr ret = lido ? lido->raiz() : nullptr;
    // An unparsable text and a root of another name both raise the error with the received text
    // attached.
    if (!ret || std::string_view(reinterpret_cast<const char*>(ret->name)) != "retInutNFe")
        throw ErroFiscal("Erro ao obter resposta do webservice.\n" + std::string(texto));
    // Unlike the event answer, which has a batch status at its root, the status here sits inside
    // infInut.
    xmlNodePtr inf = XmlLido::filho(ret, "infInut");
    r.retWS = r.retInutNFe = std::string(texto);
    r.tpAmb = numeroXml(XmlLido::texto(inf, "tpAmb"));
    r.verAplic = XmlLido::texto(inf, "verAplic");
    r.cStat = numeroXml(XmlLido::texto(inf, "cStat"));
    r.xMotivo = r.Msg = XmlLido::texto(inf, "xMotivo");
    r.cUF = numeroXml(XmlLido::texto(inf, "cUF"));
    r.dhRecbto = XmlLido::texto(inf, "dhRecbto");
    r.nProt = XmlLido::texto(inf, "nProt");
    return r;
}

ResultadoInutilizacao inutilizar(WebServicesNFe& ws, const PedidoInutilizacao& pedido, const std::string& inutAssinado,
                                 const std::filesystem::path& pastaSchemas) {
    PedidoServico p;
    p.operacao = "NfeInutilizacao";
    // Only model 55 selects NFe; every other value is sent as NFCe.
    p.modelo = pedido.modelo == 55 ? "NFe" : "NFCe";
    p.uf = UFparaSigla(pedido.cUF);
    p.ambiente = pedido.tpAmb;
    p.namespacePadrao = kNs + "/wsdl/NFeInutilizacao4";
    p.acaoPadrao = p.namespacePadrao + "/nfeInutilizacaoNF";
    p.dadosMsg = std::string(semDeclaracao(inutAssinado));
    // Runs on the very text to be sent, and a failure throws before the exchange starts.
    if (!pastaSchemas.empty()) validarInutilizacao(p.dadosMsg, pastaSchemas);
    p.elementosResposta = {"nfeResultMsg", "nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult"};
    // Drops the leading "ID", leaving 41 characters for a well-formed request.
    p.prefixo = pedido.id().substr(2);
    p.parteEnvio = "ped-inu";
    p.parteResposta = "inu";
    ResultadoWS troca;
    // The returned text is not needed: the answer is taken from `troca`, preferably from its raw
    // form.
    ws.trocar(p, troca);
    // Kept as received: the authority signs its answer.
    std::string recebido = recortar(troca.respostaBruta, "retInutNFe", "retInutNFe");
    ResultadoInutilizacao r = lerRetInutNFe(recebido.empty() ? troca.retWS : recebido);
    r.envelope = troca.envelope;
    r.respostaBruta = troca.respostaBruta;
    // r.retInutNFe is the exact text that was parsed, so the stored document and the status tested
    // here come from the same answer.
    if (r.homologada()) r.procInutNFe = montarProcInutNFe(inutAssinado, r.retInutNFe);
    return r;
}

}  // namespace tkavlo::fiscal::exchange
