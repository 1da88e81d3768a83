/*
 * Plays the tax authority's side of the NF-e web services: it takes a SOAP request, finds the
 * message inside nfeDadosMsg and routes it by root element to the service that answers it. A
 * scenario, read from an item description, a file or the configuration, sets the verdict and the
 * transport fault to imitate. State lives in files under the data folder, where autorizar writes
 * the protocols and receipts that later queries read back. The routing in atender holds one mutex,
 * so the helpers it calls read and rewrite those files without locking.
 */
#include "Simulador.h"

#include "RegrasDocumento.h"
#include "RegrasReforma.h"
#include "ServicoStatus.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>

#include <libxml/parser.h>

#include "core/arquivo.hpp"
#include "fiscal/exchange/Soap.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/WebServices.h"

namespace sefazsim {

using namespace tkavlo::fiscal::exchange;
namespace fs = std::filesystem;

namespace {

const std::string kNs = kNamespaceNFe;
const std::string kVerAplic = "SEFAZ-SIM_1.0";

// Binary mode keeps the stored bytes as they were written. A file that cannot be opened reads as
// an empty string.
std::string lerTexto(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void escrever(const fs::path& p, const std::string& texto) { tkavlo::fiscal::GravarArquivoDuravel(p, texto); }

std::string agora() {
    // The clock is moved back three hours and then formatted as UTC, so 15:00 UTC prints as
    // 12:00:00-03:00 whatever the time zone of the host.
    std::time_t t = std::time(nullptr) - 3 * 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return buf;
}

// Quotes are left alone, so the result fits element text but not an attribute value.
std::string escapar(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '<') r += "&lt;";
        else if (c == '>') r += "&gt;";
        else if (c == '&') r += "&amp;";
        else r += c;
    }
    return r;
}

std::string envelope(const std::string& servico, const std::string& conteudo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><nfeResultMsg xmlns=\"" + kNs + "/wsdl/" + servico + "\">" + conteudo +
           "</nfeResultMsg></soap:Body></soap:Envelope>";
}

// The element declares no namespace of its own and takes the one of the answer it is placed in. An
// empty nProt, as in a rejection, drops that field, and an empty xMsg drops cMsg along with it.
std::string protocolo(int tpAmb, const std::string& chave, const std::string& nProt, const std::string& digVal, int cStat,
                      const std::string& xMotivo, const std::string& cMsg = {}, const std::string& xMsg = {}) {
    return "<protNFe versao=\"4.00\"><infProt><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>" + kVerAplic +
           "</verAplic><chNFe>" + chave + "</chNFe><dhRecbto>" + agora() + "</dhRecbto>" +
           (nProt.empty() ? "" : "<nProt>" + nProt + "</nProt>") + "<digVal>" + digVal + "</digVal><cStat>" +
           std::to_string(cStat) + "</cStat><xMotivo>" + escapar(xMotivo) + "</xMotivo>" +
           (xMsg.empty() ? "" : "<cMsg>" + escapar(cMsg) + "</cMsg><xMsg>" + escapar(xMsg) + "</xMsg>") +
           "</infProt></protNFe>";
}

// SOAP 1.2 fault for a request the simulator cannot read.
std::string falhaSoap(const std::string& motivo) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap:Body><soap:Fault><soap:Code><soap:Value>soap:Sender</soap:Value></soap:Code><soap:Reason>"
           "<soap:Text xml:lang=\"pt\">" + escapar(motivo) + "</soap:Text></soap:Reason></soap:Fault></soap:Body>"
           "</soap:Envelope>";
}

// The first item description (any item, in order) that names a scenario with "SIM:"; in
// homologation the writer replaces item 1's description, so later items must count too.
std::string descricaoComCenario(xmlNodePtr msg) {
    // A message without an NFe gives an empty description, and cenarioAtual then uses the scenario
    // file or the configuration.
    xmlNodePtr nfe = XmlLido::filho(msg, "NFe");
    xmlNodePtr inf = XmlLido::filho(nfe, "infNFe");
    for (xmlNodePtr det : XmlLido::filhos(inf, "det")) {
        std::string xProd = XmlLido::texto(XmlLido::filho(det, "prod"), "xProd");
        if (xProd.find("SIM:") != std::string::npos) return xProd;
    }
    return {};
}

std::string motivoPadrao(int cStat) {
    switch (cStat) {
        case 100: return "Autorizado o uso da NF-e";
        case 110: return "Uso Denegado";
        case 150: return "Autorizado o uso da NF-e, autorizacao fora de prazo";
        case 301: return "Uso Denegado: Irregularidade fiscal do emitente";
        default: return "Rejeicao: " + std::to_string(cStat);
    }
}

// Cenario::ler accepts 217, 656, 108 and 109 for a query, so the default text stands for 109.
std::string motivoSemVeredito(int cStat) {
    switch (cStat) {
        case 217: return "Rejeicao: NF-e nao consta na base de dados da SEFAZ";
        case 656: return "Rejeicao: Consumo Indevido";
        case 108: return "Servico Paralisado Momentaneamente (curto prazo)";
        default: return "Servico Paralisado sem Previsao";
    }
}

}  // namespace

// Reads comma-separated tokens into one scenario; blank text gives the defaults, and an unknown
// token fails the whole text. rejeicao and autoriza swallow the rest of the text, so they have to
// come last. For example, "recibo:2,rejeicao:539:Duplicidade, outra chave" gives recibos105 2,
// status 539 and the reason "Duplicidade, outra chave".
std::optional<Cenario> Cenario::ler(const std::string& texto, std::string* erro) {
    Cenario c;
    std::stringstream ss(texto);
    std::string token;
    // A rejection reason may hold commas: everything after "rejeicao:N:" is the reason.
    while (std::getline(ss, token, ',')) {
        while (!token.empty() && token.front() == ' ') token.erase(0, 1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\r' || token.back() == '\n')) token.pop_back();
        if (token.empty()) continue;
        if (token == "100" || token == "110" || token == "150" || token == "301" || token == "302" || token == "303") {
            c.status = std::stoi(token);
        } else if (token.starts_with("rejeicao:")) {
            std::string resto = token.substr(9);
            auto p = resto.find(':');
            try {
                // Without a second colon p is npos and substr takes the whole remainder, so
                // "rejeicao:204" is valid and gets its reason from motivoPadrao. stoi throws on
                // text that is no number or is out of range, and both end as a scenario error.
                c.status = std::stoi(resto.substr(0, p));
            } catch (...) {
                if (erro) *erro = "código de rejeição inválido: " + token;
                return std::nullopt;
            }
            std::string motivo = p == std::string::npos ? "" : resto.substr(p + 1);
            std::string mais;
            while (std::getline(ss, mais, ',')) motivo += "," + mais;
            c.motivo = motivo;
        } else if (token.starts_with("autoriza:")) {
            // autoriza:CODIGO:CMSG:MENSAGEM; the message may hold commas, as a rejection's reason.
            std::string resto = token.substr(9);
            std::string mais;
            while (std::getline(ss, mais, ',')) resto += "," + mais;
            // The first two colons split code, message code and message; later colons stay in the
            // message. A missing first colon leaves p2 at npos too, which the check below turns
            // into an error.
            const auto p1 = resto.find(':'), p2 = p1 == std::string::npos ? p1 : resto.find(':', p1 + 1);
            try {
                if (p2 == std::string::npos) throw std::invalid_argument(token);
                c.status = std::stoi(resto.substr(0, p1));
                // The trip through int proves the code numeric and drops leading zeros: 007
                // becomes 7.
                c.cMsg = std::to_string(std::stoi(resto.substr(p1 + 1, p2 - p1 - 1)));
            } catch (...) {
                if (erro) *erro = "autorização inválida: " + token;
                return std::nullopt;
            }
            // Lets autorizar grant a protocol number whatever the status code is.
            c.autoriza = true;
            c.xMsg = resto.substr(p2 + 1);
            c.motivo = "Autorizado o uso da NF-e";
        } else if (token.starts_with("recibo:")) {
            // The offset skips "recibo:". A count of 0 still issues a receipt, but its first query
            // already returns the verdict.
            c.recibos105 = std::atoi(token.c_str() + 7);
        } else if (token == "lento-antes") {
            c.lentoAntes = true;
        } else if (token == "lento-depois") {
            c.lentoDepois = true;
        } else if (token == "http500" || token == "malformado" || token == "vazio" || token == "sem-resultado" ||
                   token == "namespace-errado" || token == "corte") {
            // atender compares this text with the same literals, so a renamed fault has to change
            // in both places.
            c.falha = token;
        } else if (token == "aspas-simples") {
            c.aspasSimples = true;
        } else if (token == "digest-caixa") {
            c.digestCaixa = true;
        } else if (token == "paralisado" || token == "paralisado:108" || token == "paralisado:109") {
            c.paralisado = token == "paralisado:109" ? 109 : 108;
        } else if (token == "fora-do-ar") {
            c.foraDoAr = true;
        } else if (token == "consulta:217" || token == "consulta:656" || token == "consulta:108" || token == "consulta:109") {
            c.consultaSemVeredito = std::stoi(token.substr(9));
        } else {
            if (erro) *erro = "cenário desconhecido: " + token;
            return std::nullopt;
        }
    }
    // Filled in after the loop because the status may come from a later token than the one being
    // read. A reason given in the text is kept.
    if (c.motivo.empty()) c.motivo = motivoPadrao(c.status);
    return c;
}

Simulador::Simulador(ConfigSimulador config) : config_(std::move(config)) {
    // Has to exist before the context below, which hands its raw pointer to the two services.
    verificador_ = std::make_unique<VerificadorAssinatura>(config_.caClientes);
    tkavlo::fiscal::RemoverTemporariosAbandonados(config_.dados);  // a simulator killed while writing
    fs::create_directories(config_.dados / "autorizadas");
    fs::create_directories(config_.dados / "recibos");
    Schema::carregar(config_.schemas / "enviNFe_v4.00.xsd");
    Schema::carregar(config_.schemas / "nfe_v4.00.xsd");
    // The callback captures this, so the simulator must stay at the same address for as long as
    // the services use it.
    Contexto contexto{config_.dados, config_.schemas, verificador_.get(), agora,
                      [this](int cUF) { return novoProtocolo(cUF); }};
    std::function<std::time_t()> relogio = config_.relogio;
    if (!relogio) relogio = [] { return std::time(nullptr); };
    // The deadline is passed as a function, not a number: prazoCancelamento looks at its file on
    // each call, so an edit can take effect while the simulator runs.
    eventos_ = std::make_unique<ServicoEventos>(contexto, [this] { return prazoCancelamento(); }, relogio);
    inutilizacao_ = std::make_unique<ServicoInutilizacao>(contexto, relogio);
}

int Simulador::prazoCancelamento() const {
    const fs::path arquivo = config_.dados / "prazo-cancelamento";
    // Without the file the configured value applies. A file whose text does not start with a
    // number counts as 0.
    if (!fs::exists(arquivo)) return config_.prazoCancelamentoMin;
    return std::atoi(lerTexto(arquivo).c_str());
}

void Simulador::registrar(const std::string& linha) {
    std::ofstream out(config_.dados / "requisicoes.log", std::ios::app);
    out << linha << '\n';
}

// The most specific source wins: text after "SIM:" in an item, then a scenario file that is not
// blank, then the configuration. "Caneta SIM:110" yields the scenario "110"; everything after the
// marker belongs to it. The file is read again for each request, so it can be changed between two
// of them.
std::optional<Cenario> Simulador::cenarioAtual(const std::string& descricaoItem, std::string& erro) {
    std::string texto = config_.cenario;
    if (!config_.arquivoCenario.empty() && fs::exists(config_.arquivoCenario)) {
        std::string arquivo = lerTexto(config_.arquivoCenario);
        while (!arquivo.empty() && (arquivo.back() == '\n' || arquivo.back() == '\r')) arquivo.pop_back();
        if (!arquivo.empty()) texto = arquivo;
    }
    auto p = descricaoItem.find("SIM:");
    if (p != std::string::npos) texto = descricaoItem.substr(p + 4);
    return Cenario::ler(texto, &erro);
}

// Reads, increments and rewrites a counter file, so two calls must not overlap; atender's mutex
// sees to that. Protocols and receipts draw from the same sequence.
std::string Simulador::novoProtocolo(int cUF) {
    fs::path arquivo = config_.dados / "sequencia";
    long long n = 0;
    if (fs::exists(arquivo)) n = std::atoll(lerTexto(arquivo).c_str());
    ++n;
    // Stored before the number is handed out, so a restart continues after it.
    escrever(arquivo, std::to_string(n));
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    // With cUF 43, year 2025 and counter 7 the parts are 3, 43, 25 and 0000000007, giving the
    // fifteen digits 343250000000007.
    std::snprintf(buf, sizeof buf, "%d%02d%02d%010lld", cUF % 10, cUF, tm.tm_year % 100, n);
    return buf;
}

Resposta Simulador::atender(const std::string& caminho, const std::string& corpo) {
    Resposta r;
    // Checked before parsing, so an oversized body costs no XML tree.
    if (corpo.size() > config_.tamanhoMaximo) {
        r.statusHttp = 413;
        r.corpo = falhaSoap("Mensagem maior que o limite de " + std::to_string(config_.tamanhoMaximo) + " bytes");
        return r;
    }
    auto lido = XmlLido::ler(corpo);
    xmlNodePtr body = lido ? XmlLido::procurar(lido->raiz(), "Body") : nullptr;
    xmlNodePtr dados = body ? XmlLido::procurar(body->children, "nfeDadosMsg") : nullptr;
    xmlNodePtr msg = nullptr;
    // Whitespace between tags forms text nodes, so the first child need not be the message; the
    // first element is taken. A failed parse or a missing Body or nfeDadosMsg leaves msg null and
    // ends in the fault below.
    for (xmlNodePtr n = dados ? dados->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE) {
            msg = n;
            break;
        }
    if (!msg) {
        r.statusHttp = 500;
        r.corpo = falhaSoap("Mensagem SOAP invalida");
        return r;
    }
    const std::string raiz = reinterpret_cast<const char*>(msg->name);
    // Gives 0 when the message holds no number there. autorizar does not receive this value and
    // reads the environment from the document instead.
    const int tpAmb = std::atoi(XmlLido::texto(msg, "tpAmb").c_str());
    std::string erroCenario;
    const std::optional<Cenario> cenarioLido = cenarioAtual(descricaoComCenario(msg), erroCenario);
    // After a scenario error the defaults stand in here for the fault and delay steps further
    // down; the verdict itself is taken from cenarioLido being empty.
    const Cenario cenario = cenarioLido.value_or(Cenario{});

    std::string servico, conteudo;
    bool armazenar = false;
    {
        // Covers the log, the counter and the stored files used by the branches below. It is
        // released before the envelope is built, which touches local data and the configuration
        // alone.
        std::lock_guard<std::mutex> guarda(trava_);
        registrar(raiz + " " + caminho);
        if (!cenarioLido) {
            // A typing error in a scenario must not pass for an authorisation.
            registrar("ERRO " + erroCenario);
            // The answer takes the element that belongs to the request, so a client waiting for a
            // receipt or status query reads the 999 and its reason where it expects a result.
            const bool recibo = raiz == "consReciNFe", situacao = raiz == "consSitNFe";
            servico = recibo ? "NFeRetAutorizacao4" : situacao ? "NFeConsultaProtocolo4" : "NFeAutorizacao4";
            const std::string ret = recibo ? "retConsReciNFe" : situacao ? "retConsSitNFe" : "retEnviNFe";
            conteudo = "<" + ret + " xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb == 1 ? 1 : 2) +
                       "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>999</cStat><xMotivo>Rejeicao: Erro nao "
                       "catalogado (" + escapar(erroCenario) + ")</xMotivo><cUF>43</cUF><dhRecbto>" + agora() +
                       "</dhRecbto></" + ret + ">";
        } else if (cenario.paralisado && servicoParalisavel(raiz)) {
            // Comes ahead of the service branches, so a paused request stores nothing and draws no
            // protocol number. Events and number voiding are not in the table of
            // servicoParalisavel and go on being served.
            servico = servicoDe(raiz);
            conteudo = respostaParalisado(raiz, tpAmb, cenario.paralisado, agora());
        } else if (raiz == "enviNFe") {
            servico = "NFeAutorizacao4";
            conteudo = autorizar(lido->doc(), msg, cenario, armazenar, r);
        } else if (raiz == "consReciNFe") {
            servico = "NFeRetAutorizacao4";
            // The scenario is not passed on: the outcome and the number of 105 answers were fixed
            // when the receipt was issued.
            conteudo = consultarRecibo(XmlLido::texto(msg, "nRec"), tpAmb);
        } else if (raiz == "consSitNFe") {
            servico = "NFeConsultaProtocolo4";
            conteudo = consultarSituacao(XmlLido::texto(msg, "chNFe"), tpAmb, cenario);
        } else if (raiz == "envEvento") {
            servico = "NFeRecepcaoEvento4";
            conteudo = eventos_->atender(msg);
        } else if (raiz == "inutNFe") {
            servico = "NFeInutilizacao4";
            conteudo = inutilizacao_->atender(msg);
        } else if (raiz == "consStatServ") {
            servico = "NFeStatusServico4";
            // Escaped here because respostaStatus inserts the value as it stands.
            conteudo = respostaStatus(tpAmb, escapar(XmlLido::texto(msg, "cUF")), cenario, agora());
        } else {
            servico = "NFeAutorizacao4";
            conteudo = "<retEnviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb ? tpAmb : 2) +
                       "</tpAmb><verAplic>" + kVerAplic + "</verAplic><cStat>244</cStat><xMotivo>Rejeicao: Falha na "
                       "descompactacao da area de dados</xMotivo><cUF>43</cUF><dhRecbto>" + agora() +
                       "</dhRecbto></retEnviNFe>";
        }
    }
    if (r.atrasoMs > 0) return r;  // stalled before storing: no answer worth sending

    // Transport faults are applied after the request has been processed. An authorised document is
    // therefore already stored when its answer is lost, and a later query by key finds it.
    if (cenario.falha == "http500") {
        r.statusHttp = 500;
        r.corpo = envelope(servico, "<erro>Erro interno simulado</erro>");
    } else if (cenario.falha == "malformado") {
        // Cutting after 120 characters leaves tags open, and the added characters are not valid
        // markup, so an XML parser has to refuse the body.
        r.corpo = envelope(servico, conteudo).substr(0, 120) + "<<&&";
    } else if (cenario.falha == "vazio") {
        r.corpo.clear();
    } else if (cenario.falha == "sem-resultado") {
        // Well-formed SOAP whose body lacks nfeResultMsg, unlike the malformed case.
        r.corpo = "<?xml version=\"1.0\"?><soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                  "<outraResposta>" + conteudo + "</outraResposta></soap:Body></soap:Envelope>";
    } else if (cenario.falha == "namespace-errado") {
        std::string c = conteudo;
        // The search starts over after each swap, so the replacement text must not contain kNs, or
        // the loop would not end. The envelope is added afterwards and keeps its usual namespace.
        for (size_t p; (p = c.find(kNs)) != std::string::npos;) c.replace(p, kNs.size(), "http://exemplo.invalid/nfe");
        r.corpo = envelope(servico, c);
    } else {
        r.corpo = envelope(servico, conteudo);
        // The body stays whole here; the flag passes the cut on to whoever sends the answer.
        r.cortar = cenario.falha == "corte";
    }
    // Set after the early return above, so the document has been processed and the full answer
    // goes out late. With lentoAntes the delay is set before storing and no answer is built.
    if (cenario.lentoDepois && raiz == "enviNFe") r.atrasoMs = config_.atrasoMs;
    return r;
}

namespace {

// Bytes of an element written out as it came (its own namespace declaration included).
size_t tamanhoDoElemento(xmlNodePtr no) {
    xmlBufferPtr buf = xmlBufferCreate();
    // Level and format are 0, so no indentation is added that would inflate the size.
    xmlNodeDump(buf, no->doc, no, 0, 0);
    const size_t tamanho = static_cast<size_t>(xmlBufferLength(buf));
    xmlBufferFree(buf);
    return tamanho;
}

}  // namespace

// Runs the checks in order, and the first failure gives the answer. Faults of the batch, the key,
// the signature or the certificate refuse the batch with their own cStat. Faults of the document's
// content and duplicate numbers are reported as a processed batch, 104, with the rejection inside
// protNFe. The scenario's verdict applies after these checks, so it cannot authorise a document
// they refuse.
std::string Simulador::autorizar(void*, void* enviPtr, const Cenario& cenario, bool& armazenar, Resposta& resposta) {
    auto* envi = static_cast<xmlNodePtr>(enviPtr);
    int tpAmb = 2, cUF = 43;
    auto lote = [&](int cStat, const std::string& xMotivo, const std::string& extra) {
        return "<retEnviNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>" +
               kVerAplic + "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + escapar(xMotivo) +
               "</xMotivo><cUF>" + std::to_string(cUF) + "</cUF><dhRecbto>" + agora() + "</dhRecbto>" + extra +
               "</retEnviNFe>";
    };
    std::vector<xmlNodePtr> nfes = XmlLido::filhos(envi, "NFe");
    if (!nfes.empty()) {
        // Environment and state are read before validation so that the refusals below can carry
        // them too. With no usable document the values stay at 2 and 43.
        xmlNodePtr ide = XmlLido::procurar(nfes.front()->children, "ide");
        tpAmb = std::atoi(XmlLido::texto(ide, "tpAmb").c_str());
        cUF = std::atoi(XmlLido::texto(ide, "cUF").c_str());
        if (tpAmb != 1 && tpAmb != 2) tpAmb = 2;
    }
    // The batch message above the authority's size limit is refused whole (214).
    if (tamanhoDoElemento(envi) > kTamanhoMaximoLote)
        return lote(214, "Rejeicao: Tamanho da mensagem excedeu o limite estabelecido", "");
    // Schema: the batch as a whole (215), then each document (225).
    std::string erros = Schema::carregar(config_.schemas / "enviNFe_v4.00.xsd")->validar(envi);
    if (!erros.empty()) {
        // The batch schema does not tell where the fault lies, so the documents are tried one by
        // one against their own schema. One that fails gives 225; if none does, the fault is in
        // the batch around them, 215.
        for (xmlNodePtr nfe : nfes)
            if (!Schema::carregar(config_.schemas / "nfe_v4.00.xsd")->validar(nfe).empty())
                return lote(225, "Rejeicao: Falha no Schema XML da NFe", "");
        return lote(215, "Rejeicao: Falha no schema XML", "");
    }
    if (nfes.size() != 1 || XmlLido::texto(envi, "indSinc") != "1")
        return lote(nfes.size() > 1 ? 452 : 452, "Rejeicao: Solicitada resposta sincrona para Lote com mais de uma NF-e",
                    "");
    // From here on the batch holds exactly one document.
    xmlNodePtr nfe = nfes.front();
    xmlNodePtr inf = XmlLido::filho(nfe, "infNFe");
    std::string id = XmlLido::atributo(inf, "Id");
    // "NFe" plus 44 characters makes 47. Another shape leaves the key empty, and the substr calls
    // further down need the 44 characters.
    std::string chave = id.size() == 47 && id.starts_with("NFe") ? id.substr(3) : "";
    if (auto r = regrasDaChave(inf, chave)) return lote(r->cStat, r->xMotivo, "");
    // The document is verified on its own, as canonical XML 1.0 would otherwise take in the
    // namespaces declared by the envelope.
    auto isolado = XmlLido::ler(XmlLido::serializar(nfe));
    std::string cnpjCertificado;
    // A document that cannot be parsed again counts as a failed signature. The detailed reason is
    // not sent; the client sees 297.
    std::string falhaAssinatura = isolado ? verificador_->verificar(isolado->doc(), isolado->raiz(), "infNFe", &cnpjCertificado)
                                          : std::string("XML mal formado");
    if (!falhaAssinatura.empty()) return lote(297, "Rejeicao: Assinatura difere do calculado", "");
    // As the authorities do, the CNPJ base (first eight digits) decides: a branch signs with
    // its head office's certificate.
    if (cnpjCertificado.empty()) return lote(292, "Rejeicao: Certificado Assinatura sem CNPJ", "");
    const std::string cnpjEmitente = XmlLido::texto(XmlLido::filho(inf, "emit"), "CNPJ");
    // An issuer without a CNPJ of 14 characters is refused here as well, since there is no base to
    // compare.
    if (cnpjEmitente.size() != 14 || cnpjEmitente.substr(0, 8) != cnpjCertificado.substr(0, 8))
        return lote(213, "Rejeicao: CNPJ-Base do Emitente difere do CNPJ-Base do Certificado Digital", "");
    std::string digVal;
    // texto looks up a child by name, so the search goes back to the parent of the node found. The
    // protocols below, rejections included, echo this digest.
    if (xmlNodePtr dv = XmlLido::procurar(nfe->children, "DigestValue")) digVal = XmlLido::texto(dv->parent, "DigestValue");
    // The CNPJ rules run before the payment rules, and the first violation ends the check.
    for (auto regras : {regrasDeCnpj, regrasDePagamento})
        if (auto r = regras(inf)) return lote(104, "Lote processado", protocolo(tpAmb, chave, "", digVal, r->cStat, r->xMotivo));
    // The reform's rules, for a document carrying IBS/CBS.
    if (auto r = verificarReforma(inf))
        return lote(104, "Lote processado", protocolo(tpAmb, chave, "", digVal, r->cStat, r->xMotivo));

    // Asks about a range of one number, taken from the key: characters 22 to 24 are the series and
    // 25 to 33 the number, so "001" and "000000015" become 1 and 15.
    if (inutilizacao_->inutilizado(cnpjEmitente, 65, std::atoi(chave.substr(22, 3).c_str()),
                                   std::atol(chave.substr(25, 9).c_str()), std::atol(chave.substr(25, 9).c_str())))
        return lote(104, "Lote processado",
                    protocolo(tpAmb, chave, "", digVal, 206, "Rejeicao: NF-e ja esta inutilizada na Base de dados da SEFAZ"));
    if (const auto r = regrasDoConteudo(inf, config_.limiteIdentificacaoCentavos))
        return lote(104, "Lote processado", protocolo(tpAmb, chave, "", digVal, r->cStat, r->xMotivo));
    // The file name is the key, so a document already processed is recognised by the existence of
    // its file.
    fs::path autorizada = config_.dados / "autorizadas" / (chave + ".xml");
    if (fs::exists(autorizada)) {
        auto anterior = XmlLido::ler(lerTexto(autorizada));
        xmlNodePtr infProt = anterior ? XmlLido::procurar(anterior->raiz(), "infProt") : nullptr;
        // The earlier protocol number and time go back in the reason, so a client that lost the
        // first answer can still learn them.
        std::string motivo = "Rejeicao: Duplicidade de NF-e [chNFe:" + chave + "][nProt:" + XmlLido::texto(infProt, "nProt") +
                             "][dhAut:" + XmlLido::texto(infProt, "dhRecbto") + "]";
        return lote(104, "Lote processado", protocolo(tpAmb, chave, "", digVal, 204, motivo));
    }
    // One number, one document: another key for an issuer, model, series and number already
    // authorised (or denied) is refused.
    if (const std::string outra = chaveDoMesmoNumero(chave); !outra.empty())
        return lote(104, "Lote processado",
                    protocolo(tpAmb, chave, "", digVal, 539,
                              "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso [chNFe:" + outra + "]"));
    // Leaves before a protocol number is drawn or a file written, so the same document sent again
    // is treated as new.
    if (cenario.lentoAntes) {
        resposta.atrasoMs = config_.atrasoMs;
        return {};
    }
    // Without a processed status the protocol carries no number and no file is written, so a
    // rejected key can be sent again.
    const bool autorizado = cenario.autoriza || statusProcessado(cenario.status);
    std::string prot = protocolo(tpAmb, chave, autorizado ? novoProtocolo(cUF) : "", digVal, cenario.status, cenario.motivo,
                                 cenario.cMsg, cenario.xMsg);
    if (autorizado) {
        // The bare protNFe text is stored. consultarSituacao cuts its fields out by tag and the
        // duplicate check above looks for infProt, so both depend on this shape.
        escrever(autorizada, prot);
        armazenar = true;
    }
    if (cenario.recibos105 >= 0) {
        std::string nRec = novoProtocolo(cUF);
        // The first line counts the 105 answers still to give; the rest is the verdict
        // consultarRecibo returns at the end. An authorised document is already stored by now, so
        // a query by key finds it before the receipt is ready.
        escrever(config_.dados / "recibos" / (nRec + ".xml"), std::to_string(cenario.recibos105) + "\n" + prot);
        return lote(103, "Lote recebido com sucesso", "<infRec><nRec>" + nRec + "</nRec><tMed>1</tMed></infRec>");
    }
    return lote(104, "Lote processado", prot);
}

std::string Simulador::chaveDoMesmoNumero(const std::string& chave) const {
    // Key positions: cUF 0-1, AAMM 2-5, CNPJ 6-19, mod 20-21, serie 22-24, nNF 25-33.
    const std::string numero = chave.substr(6, 28);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(config_.dados / "autorizadas", ec)) {
        const std::string outra = e.path().stem().string();
        // The same key is no match here; autorizar has already answered that case with 204.
        if (e.path().extension() == ".xml" && outra.size() == 44 && outra != chave && outra.substr(6, 28) == numero)
            return outra;
    }
    return {};
}

std::string Simulador::consultarRecibo(const std::string& nRec, int tpAmb) {
    auto ret = [&](int cStat, const std::string& xMotivo, const std::string& extra) {
        return "<retConsReciNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>" +
               kVerAplic + "</verAplic><nRec>" + escapar(nRec) + "</nRec><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" +
               xMotivo + "</xMotivo><cUF>43</cUF><dhRecbto>" + agora() + "</dhRecbto>" + extra + "</retConsReciNFe>";
    };
    fs::path arquivo = config_.dados / "recibos" / (nRec + ".xml");
    // Only digits are accepted, so the value names a file inside the receipts folder and cannot
    // lead to another path.
    if (nRec.empty() || nRec.find_first_not_of("0123456789") != std::string::npos || !fs::exists(arquivo))
        return ret(106, "Rejeicao: Lote nao localizado", "");
    std::string conteudo = lerTexto(arquivo);
    auto quebra = conteudo.find('\n');
    int restantes = std::atoi(conteudo.substr(0, quebra).c_str());
    std::string prot = conteudo.substr(quebra + 1);
    // A scenario of recibo:2 answers 105, 105 and then 104. At 0 the file is no longer rewritten,
    // so further queries repeat the same verdict.
    if (restantes > 0) {
        escrever(arquivo, std::to_string(restantes - 1) + "\n" + prot);
        return ret(105, "Lote em processamento", "");
    }
    return ret(104, "Lote processado", prot);
}

std::string Simulador::consultarSituacao(const std::string& chave, int tpAmb, const Cenario& cenario) {
    auto ret = [&](int cStat, const std::string& xMotivo, const std::string& extra) {
        return "<retConsSitNFe xmlns=\"" + kNs + "\" versao=\"4.00\"><tpAmb>" + std::to_string(tpAmb) + "</tpAmb><verAplic>" +
               kVerAplic + "</verAplic><cStat>" + std::to_string(cStat) + "</cStat><xMotivo>" + xMotivo +
               "</xMotivo><cUF>" + escapar(chave.substr(0, std::min<size_t>(2, chave.size()))) + "</cUF><dhRecbto>" +
               agora() + "</dhRecbto><chNFe>" + escapar(chave) + "</chNFe>" + extra + "</retConsSitNFe>";
    };
    if (!chaveValida(chave)) return ret(236, "Rejeicao: Chave de Acesso com digito verificador invalido", "");
    // Comes before the lookup, so the scenario hides even a document that is stored.
    if (cenario.consultaSemVeredito > 0) return ret(cenario.consultaSemVeredito, motivoSemVeredito(cenario.consultaSemVeredito), "");
    fs::path arquivo = config_.dados / "autorizadas" / (chave + ".xml");
    if (!fs::exists(arquivo)) return ret(217, "Rejeicao: NF-e nao consta na base de dados da SEFAZ", "");
    std::string prot = lerTexto(arquivo);
    // The offsets 7 and 9 are the lengths of the opening tags. The reason is cut out still
    // escaped, so it goes into the answer without a second pass.
    auto p1 = prot.find("<cStat>"), p2 = prot.find("</cStat>");
    int cStat = std::atoi(prot.substr(p1 + 7, p2 - p1 - 7).c_str());
    auto m1 = prot.find("<xMotivo>"), m2 = prot.find("</xMotivo>");
    std::string xMotivo = prot.substr(m1 + 9, m2 - m1 - 9);
    if (cenario.digestCaixa) {
        auto d1 = prot.find("<digVal>") + 8, d2 = prot.find("</digVal>");
        // Swaps the case of the letters in the digest; digits and signs stay. Base64 is
        // case-sensitive, so a byte comparison with the original digest now fails. The change is
        // made to the copy in memory, not to the stored file.
        for (size_t i = d1; i < d2; ++i) {
            char& c = prot[i];
            c = std::isupper(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c))
                                                             : static_cast<char>(std::toupper(c));
        }
    }
    // Applies to the stored protocol; the element around it keeps its double quotes.
    if (cenario.aspasSimples)
        for (auto& c : prot)
            if (c == '"') c = '\'';
    // A cancellation outranks the stored verdict. The protocol is still included, followed by the
    // events of that key.
    if (eventos_->cancelada(chave)) return ret(101, "Cancelamento de NF-e homologado", prot + eventos_->eventosDaChave(chave));
    return ret(cStat, xMotivo, prot);
}

}  // namespace sefazsim
