/*
 * Talks to the authority's NF-e services: authorises batches, queries receipts, keys and the
 * service status, and puts the protocols received into the documents. Each operation fills a Troca
 * and gives it to executar, which resolves the address, saves and sends the request and isolates
 * the answer element; the operation then reads that element and decides by its cStat. Results stay
 * in members that the next run of the same operation resets. A batch answered with a receipt needs
 * retorno after pedirAutorizacao; autorizarOuFalhar runs them in that order.
 */
#include "fiscal/exchange/WebServices.h"

#include <algorithm>
#include <thread>

#include "core/texto.hpp"
#include "core/uf.hpp"
#include "fiscal/exchange/Soap.h"
#include "key/chave.hpp"
#include "fiscal/exchange/Validador.h"

namespace tkavlo::fiscal::exchange {

namespace {

const std::string kNs = kNamespaceNFe;

// Never throws: empty text, text that does not start with a number and a value too large for int
// all give 0. Callers thus see an absent cStat as 0, which is no status of the authority.
int numero(const std::string& s) {
    try {
        return s.empty() ? 0 : std::stoi(s);
    } catch (...) {
        return 0;
    }
}

// A null node gives a default protocol, and one without infProt gives only the version, so callers
// may pass whatever filho returned and test the fields afterwards.
ProtocoloNFe lerProtocolo(xmlNodePtr protNFe) {
    ProtocoloNFe p;
    if (!protNFe) return p;
    p.versao = XmlLido::atributo(protNFe, "versao");
    xmlNodePtr inf = XmlLido::filho(protNFe, "infProt");
    if (!inf) return p;
    p.tpAmb = numero(XmlLido::texto(inf, "tpAmb"));
    p.verAplic = XmlLido::texto(inf, "verAplic");
    p.chNFe = XmlLido::texto(inf, "chNFe");
    p.dhRecbto = XmlLido::texto(inf, "dhRecbto");
    p.nProt = XmlLido::texto(inf, "nProt");
    p.digVal = XmlLido::texto(inf, "digVal");
    p.cStat = numero(XmlLido::texto(inf, "cStat"));
    p.xMotivo = XmlLido::texto(inf, "xMotivo");
    p.cMsg = XmlLido::texto(inf, "cMsg");
    p.xMsg = XmlLido::texto(inf, "xMsg");
    return p;
}

// The text of the n-th element `nome` as it came in the answer, or its serialisation.
std::string textoRecebido(const std::string& bruto, const char* nome, xmlNodePtr no, size_t indice) {
    // The received bytes are preferred because serialising again may change quotes or namespace
    // declarations. The hits are counted from 0: for indice 1 the first occurrence is stepped over
    // and the second is cut out. Serialising no is the fallback, for instance when the server
    // wrote the element with a namespace prefix and the plain start tag is not in the text.
    const std::string inicio = std::string("<") + nome;
    size_t pos = 0;
    for (size_t i = 0;; ++i) {
        size_t a = bruto.find(inicio, pos);
        if (a == std::string::npos) break;
        if (i == indice) {
            std::string t = recortar(bruto, nome, nome, a);
            if (!t.empty()) return t;
            break;
        }
        pos = a + 1;
    }
    return XmlLido::serializar(no);
}

std::string textoProtocolo(const std::string& bruto, xmlNodePtr protNFe, size_t indice) {
    return textoRecebido(bruto, "protNFe", protNFe, indice);
}

// What lies between the root's start and end tags of an XML text ("" when it has none).
std::string conteudoDaRaiz(const std::string& xml, const std::string& raiz) {
    // Takes the first start tag and the last end tag of that name. The content begins after the
    // ">" that closes the start tag, so the root's attributes are left out with it.
    const size_t a = xml.find("<" + raiz);
    const size_t b = xml.rfind("</" + raiz + ">");
    const size_t fimInicio = a == std::string::npos ? a : xml.find('>', a);
    if (fimInicio == std::string::npos || b == std::string::npos || b < fimInicio) return {};
    return xml.substr(fimInicio + 1, b - fimInicio - 1);
}

// Reads only direct children of the answer element. The cStat of a protocol nested inside it is
// therefore not mistaken for the status of the answer: a batch may say 104 while its protocol says
// 100.
void lerCabecalho(xmlNodePtr ret, ResultadoWS& r) {
    r.tpAmb = numero(XmlLido::texto(ret, "tpAmb"));
    r.verAplic = XmlLido::texto(ret, "verAplic");
    r.cStat = numero(XmlLido::texto(ret, "cStat"));
    r.xMotivo = XmlLido::texto(ret, "xMotivo");
    r.cUF = numero(XmlLido::texto(ret, "cUF"));
    r.dhRecbto = XmlLido::texto(ret, "dhRecbto");
    r.cMsg = XmlLido::texto(ret, "cMsg");
    r.xMsg = XmlLido::texto(ret, "xMsg");
}

}  // namespace

// Accepts an authorisation whose status the till has no entry for, judged by its evidence: a
// digest and a protocol number of 15 or 17 digits. With both present, a cStat of 120 passes, while
// 204 does not, because it is a known status with a meaning of its own.
bool autorizaComStatusDesconhecido(const ProtocoloNFe& p) {
    const std::string& n = p.nProt;
    return !statusConhecido(p.cStat) && !p.digVal.empty() && (n.size() == 15 || n.size() == 17) &&
           n.find_first_not_of("0123456789") == std::string::npos;
}

bool chaveValida(std::string_view chave) { return FormatoChave(chave) && ValidarChave(chave); }

// State of one exchange: the operation fills in the request part, executar the answer part. ret
// points into the document owned by resposta, so it must not be used after this object is gone.
struct WebServicesNFe::Troca {
    std::string operacao;  // service name, also used in messages
    std::string modelo;    // "NFCe" / "NFe"
    std::string uf;
    int ambiente = 1;
    std::string nsPadrao, acaoPadrao, elementoCorpo = "nfeDadosMsg";
    std::string dadosMsg;
    std::vector<std::string> elementosResposta;
    std::string prefixo, parteEnvio, parteResposta;
    // Decides the answer file's prefix and part once the answer is read (may be empty).
    std::function<void(Troca&, xmlNodePtr ret)> ajustarNomes;
    std::unique_ptr<XmlLido> resposta;  // parsed raw answer
    long statusHttp = 0;                // of the answer
    xmlNodePtr ret = nullptr;           // the extracted answer element
};

WebServicesNFe::WebServicesNFe(ConfigWebServices config)
    : config_(std::move(config)), transporte_(std::make_unique<Transporte>(config_.transporte)) {}
WebServicesNFe::~WebServicesNFe() = default;

void WebServicesNFe::log(const std::string& texto) {
    if (config_.log) config_.log(texto);
}

// Runs one exchange from address to answer element. On return t.ret is never null; every failure
// leaves by exception. The fields of r filled up to that point, such as the envelope and the raw
// answer, remain there for the caller to inspect.
std::string WebServicesNFe::executar(Troca& t, ResultadoWS& r) {
    log("Inicio " + t.operacao);
    EnderecoServico end;
    if (config_.resolvedor) end = config_.resolvedor(t.operacao, t.modelo, t.uf, t.ambiente);
    if (end.url.empty()) throw ErroFiscal("URL não definida para: " + t.operacao);
    // The resolver's values take precedence, and the operation's defaults fill in what it left
    // empty. Only the URL has no default.
    std::string ns = end.namespaceServico.empty() ? t.nsPadrao : end.namespaceServico;
    std::string acao = end.soapAction.empty() ? t.acaoPadrao : end.soapAction;
    if (ns.empty()) throw ErroFiscal("Servico não definido para: " + t.operacao);
    if (acao.empty()) throw ErroFiscal("SoapAction não definido para: " + t.operacao);
    // An action of "*" means that none is sent: it passes the check for an empty action above and
    // is cleared only here, and the transport leaves out the SOAPAction header when the text is
    // empty.
    if (acao == "*") acao.clear();

    r.envelope = montarEnvelope(ns, t.elementoCorpo, t.dadosMsg);
    // Only an envelope without a signature gets the XML declaration in front; one that carries a
    // signature is sent starting at the Envelope tag.
    if (r.envelope.find("<Signature") == std::string::npos) r.envelope = kDeclaracaoUtf8 + r.envelope;
    const auto base = [&](const std::string& prefixo, const std::string& parte) {
        return config_.pastaArquivos / (prefixo + "-" + parte);
    };
    try {
        // The request files are written before the send on purpose. A disk failure here becomes
        // ErroLocal, which tells the caller that the authority cannot have seen the document.
        if (config_.salvar) gravarArquivo(base(t.prefixo, t.parteEnvio + ".xml"), t.dadosMsg);
        if (config_.salvarSoap) gravarArquivo(base(t.prefixo, t.parteEnvio + "-soap.xml"), r.envelope);
    } catch (const ErroFiscal& e) {
        throw ErroLocal(e.what());  // nothing has been sent
    }

    // Checked after the request is on disk and before a connection is opened.
    if (config_.verificarValidadeCertificado && config_.transporte.certificado)
        config_.transporte.certificado->verificarValidade();

    RespostaHttp http;
    if (config_.transmitir) {
        http = config_.transmitir(end.url, acao, r.envelope);
    } else {
        // The transport's settings follow the configuration at every run.
        transporte_->config() = config_.transporte;
        http = transporte_->post(end.url, acao, r.envelope);
    }
    // Kept before any check of the outcome, so that the text is available to the caller after a
    // failed transfer too.
    r.respostaBruta = http.corpo;
    t.statusHttp = http.statusHttp;

    // Extract the answer: the first expected result element holding an NF-e element.
    t.resposta = XmlLido::ler(http.corpo);
    if (t.resposta) {
        // The names are tried in the order of the list, and the first one present decides: only
        // its first child element is looked at, and later names are not tried. If that child is
        // outside the NF-e namespace, ret stays null and the exchange ends as RespostaInvalida.
        for (const auto& nome : t.elementosResposta) {
            xmlNodePtr res = XmlLido::procurar(t.resposta->raiz(), nome);
            if (!res) continue;
            for (xmlNodePtr n = res->children; n; n = n->next)
                if (n->type == XML_ELEMENT_NODE) {
                    if (XmlLido::noNamespaceNFe(n)) t.ret = n;
                    break;
                }
            break;
        }
    }
    r.retWS = t.ret ? XmlLido::serializar(t.ret) : std::string();
    // Has to run before the answer is saved, since it may change the prefix and part that make up
    // the file name. The request file already has its name by now.
    if (t.ajustarNomes && t.ret) t.ajustarNomes(t, t.ret);
    // The answer files are written before the HTTP status is judged, so a failed exchange leaves
    // its answer on disk as well. retWS may be empty here.
    if (config_.salvar) gravarArquivo(base(t.prefixo, t.parteResposta + ".xml"), r.retWS);
    if (config_.salvarSoap) gravarArquivo(base(t.prefixo, t.parteResposta + "-soap.xml"), r.respostaBruta);
    log(t.operacao + ": HTTP " + std::to_string(http.statusHttp) + ", " + std::to_string(http.corpo.size()) + " bytes");

    // The transfer's own failure is reported first, even if the body held a readable answer. Only
    // a transfer that worked but gave no usable element is classed as RespostaInvalida.
    if (!http.ok) {
        std::string texto = "\n" + Transporte::textoErro(http, end.url);
        log("ERRO: " + texto);
        throw ErroTransporte(texto, falhaDoTransporte(http), http.erroInterno, http.statusHttp);
    }
    if (!t.ret) {
        std::string texto = "Erro ao obter resposta do webservice.";
        if (!http.corpo.empty()) texto += "\n" + http.corpo;
        log("ERRO: " + texto);
        throw ErroTransporte(texto, FalhaTransporte::RespostaInvalida, 0, http.statusHttp);
    }
    return r.retWS;
}

// Entry for services that have no method of their own here. An empty uf or an ambiente of 0 is
// taken from the configuration. The parsed answer ends with t, so the caller gets the element as
// text.
std::string WebServicesNFe::trocar(const PedidoServico& p, ResultadoWS& r) {
    Troca t;
    t.operacao = p.operacao;
    t.modelo = p.modelo;
    t.uf = p.uf.empty() ? config_.uf : p.uf;
    t.ambiente = p.ambiente ? p.ambiente : config_.ambiente;
    t.nsPadrao = p.namespacePadrao;
    t.acaoPadrao = p.acaoPadrao;
    t.dadosMsg = p.dadosMsg;
    t.elementosResposta = p.elementosResposta;
    t.prefixo = p.prefixo;
    t.parteEnvio = p.parteEnvio;
    t.parteResposta = p.parteResposta;
    return executar(t, r);
}

bool WebServicesNFe::autorizarOuFalhar(std::vector<DocumentoNFe>& docs, const std::string& lote, bool sincrono) {
    if (!pedirAutorizacao(docs, lote, sincrono)) throw ErroFiscal(enviar_.Msg);
    // Tests enviar_.sincrono instead of the parameter because pedirAutorizacao forces it on for
    // model 65. A synchronous answer is final unless the batch was only received (103) with a
    // receipt; then, as for an asynchronous batch, the receipt is queried.
    if (enviar_.sincrono && (enviar_.Recibo.empty() || enviar_.cStat != 103)) return true;
    if (!retorno(docs, enviar_.Recibo)) throw ErroFiscal(retorno_.Msg);
    return true;
}

std::string mensagemDoLote(const std::string& versao, const std::string& lote, bool sincrono,
                           const std::vector<std::string>& documentosAssinados) {
    std::string msg = "<enviNFe xmlns=\"" + kNs + "\" versao=\"" + versao + "\"><idLote>" + lote + "</idLote><indSinc>" +
                      (sincrono ? "1" : "0") + "</indSinc>";
    for (const auto& d : documentosAssinados) {
        // Cuts the NFe element out of the signed text instead of parsing and writing it again, so
        // the signed bytes reach the batch unchanged. A declaration or an nfeProc around it is
        // left behind.
        std::string nfe = recortar(d, "NFe", "NFe");
        if (nfe.empty()) throw ErroFiscal("NFe não encontrada no XML");
        msg += nfe;
    }
    return msg + "</enviNFe>";
}

bool WebServicesNFe::pedirAutorizacao(std::vector<DocumentoNFe>& docs, const std::string& lote, bool sincrono) {
    // Both results are cleared before the first check, so after a refusal neither still shows the
    // previous batch.
    enviar_ = ResultadoEnviar{};
    retorno_ = ResultadoRetorno{};
    enviar_.lote = lote;
    if (docs.empty()) throw ErroFiscal("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (docs.size() > 50)
        throw ErroFiscal("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                         std::to_string(docs.size()));
    // The first document speaks for the batch: its model, environment, state and layout version
    // are used for the whole message.
    const DocumentoNFe& primeiro = docs.front();
    if (primeiro.modelo == 65) {
        // An NFC-e always goes synchronously and alone, whatever the caller asked for.
        sincrono = true;
        if (docs.size() > 1)
            throw ErroFiscal("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                             std::to_string(docs.size()));
    }
    enviar_.sincrono = sincrono;
    if (primeiro.tpAmb != config_.ambiente)
        throw ErroFiscal(
            "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");

    Troca t;
    t.operacao = "NFeAutorizacao";
    t.modelo = primeiro.modelo == 65 ? "NFCe" : "NFe";
    t.uf = UFparaSigla(primeiro.cUF);
    if (t.uf.empty()) t.uf = config_.uf;
    t.ambiente = primeiro.tpAmb;
    t.nsPadrao = kNs + "/wsdl/NFeAutorizacao4";
    t.acaoPadrao = t.nsPadrao + "/nfeAutorizacaoLote";
    std::vector<std::string> assinados;
    for (const auto& d : docs) assinados.push_back(d.xmlAssinado);
    t.dadosMsg = mensagemDoLote(primeiro.versao, lote, sincrono, assinados);
    // Measured on the batch message alone, without the SOAP envelope around it.
    if (t.dadosMsg.size() > kTamanhoMaximoLote)
        throw ErroFiscal("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                         std::to_string(t.dadosMsg.size() / 1024) + " Kbytes");
    t.elementosResposta = {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                           "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"};
    // Named after the document's key, not the batch number: every sale sends batch "1", and
    // one sale's request and answer must not replace another's.
    t.prefixo = docs.size() == 1 ? ChaveDe(primeiro.chave) : lote;
    // A single document without a key falls back to the batch number, so that the file name is not
    // left without a prefix.
    if (t.prefixo.empty()) t.prefixo = lote;
    t.parteEnvio = "env-lot";
    t.parteResposta = sincrono ? "pro-lot" : "rec";
    // A synchronous batch answered with a receipt has its answer saved under the receipt number as
    // "pro-rec", the same name that retorno gives to the answer of that receipt's query.
    t.ajustarNomes = [sincrono](Troca& tr, xmlNodePtr ret) {
        xmlNodePtr nRec = XmlLido::procurar(ret->children, "nRec");
        std::string recibo = nRec ? XmlLido::texto(nRec->parent, "nRec") : "";
        if (sincrono && !recibo.empty()) {
            tr.prefixo = recibo;
            tr.parteResposta = "pro-rec";
        }
    };
    executar(t, enviar_);

    xmlNodePtr ret = t.ret;
    std::string raiz = reinterpret_cast<const char*>(ret->name);
    if (raiz != "retEnviNFe" && raiz != "retConsReciNFe")
        throw ErroTransporte("Erro ao obter resposta do webservice.\n" + enviar_.respostaBruta,
                             FalhaTransporte::RespostaInvalida, 0, t.statusHttp);
    lerCabecalho(ret, enviar_);
    xmlNodePtr infRec = XmlLido::filho(ret, "infRec");
    // The receipt and the average time are read from infRec when the answer has one, otherwise
    // from the answer element itself.
    enviar_.Recibo = infRec ? XmlLido::texto(infRec, "nRec") : XmlLido::texto(ret, "nRec");
    enviar_.TMed = numero(infRec ? XmlLido::texto(infRec, "tMed") : XmlLido::texto(ret, "tMed"));
    // Kept apart because enviar_.cStat is replaced by the protocol's status further down, while
    // the decision still needs the status of the batch.
    const int statusLote = enviar_.cStat;

    // An asynchronous send succeeds only with 103, batch received. The documents have no verdict
    // yet; it comes from retorno.
    if (!sincrono) {
        enviar_.Msg = enviar_.xMotivo;
        return statusLote == 103;
    }
    xmlNodePtr protNFe = XmlLido::filho(ret, "protNFe");
    ProtocoloNFe prot = lerProtocolo(protNFe);
    // The document's status and reason replace those of the batch where the protocol has them: a
    // batch with 104 and a protocol with 100 leaves 100 in the result.
    if (prot.cStat > 0) enviar_.cStat = prot.cStat;
    if (!prot.xMotivo.empty()) enviar_.xMotivo = prot.xMotivo;
    enviar_.Msg = enviar_.xMotivo;

    // True means that the authority settled the document, not that it authorised it. A batch 104
    // with protocol 100 or with the denial 110 gives true, and 104 with 204 gives false. 103 with
    // a receipt is also true, although the verdict must still be queried.
    bool ok = (statusLote == 104 && (statusProcessado(prot.cStat) || autorizaComStatusDesconhecido(prot))) ||
              (statusLote == 103 && !enviar_.Recibo.empty());
    if (ok && protNFe) {
        enviar_.Protocolo = prot.nProt;
        // The protocol is matched by key and not by position, so a document with another key is
        // left untouched.
        for (auto& d : docs)
            if (ChaveDe(d.chave) == ChaveDe(prot.chNFe))
                anexarProtocoloAoDocumento(d, prot, textoProtocolo(enviar_.respostaBruta, protNFe, 0), primeiro.versao, false);
    }
    return ok;
}

void WebServicesNFe::anexarProtocoloAoDocumento(DocumentoNFe& doc, const ProtocoloNFe& prot, const std::string& protTexto,
                                     const std::string& versao, bool digestSemCaixa) {
    // Switching off validarDigest overrides the caller's choice of comparison.
    const ConferenciaDigest conferencia = !config_.validarDigest ? ConferenciaDigest::Nenhuma
                                          : digestSemCaixa        ? ConferenciaDigest::SemCaixa
                                                                  : ConferenciaDigest::Exata;
    doc.xmlAssinado = anexarProtocolo(doc.xmlAssinado, doc.digestValue, doc.chave, prot, protTexto, versao, conferencia);
    // Set only after anexarProtocolo has returned, and before the save, whose condition and text
    // depend on both steps. With salvarApenasProcessadas on, a protocol accepted with an unknown
    // status is attached but not written to disk.
    doc.procNFe = prot;
    if (config_.salvar && (!config_.salvarApenasProcessadas || statusProcessado(prot.cStat))) salvarDocumento(doc);
}

// Writes one file holding the note with its protocol and its events. The note comes from the
// inside of nfeProc, so the protocol must already be attached to xmlAssinado. The file goes next
// to the document's own file, or to the exchange folder when the document has no file name.
void WebServicesNFe::gravarNFeDFe(const DocumentoNFe& doc, const std::string& versao, const std::string& eventos,
                                  const std::string& versaoEventos) {
    const std::filesystem::path pasta = doc.nomeArq.empty() ? config_.pastaArquivos : doc.nomeArq.parent_path();
    gravarArquivo(pasta / (ChaveDe(doc.chave) + "-NFeDFe.xml"),
                  std::string(kDeclaracaoUtf8) + "<NFeDFe xmlns=\"" + kNs + "\"><procNFe versao=\"" + versao + "\">" +
                      conteudoDaRaiz(doc.xmlAssinado, "nfeProc") + "</procNFe><procEventoNFe versao=\"" +
                      (versaoEventos.empty() ? "1.00" : versaoEventos) + "\">" + eventos + "</procEventoNFe></NFeDFe>");
}

void WebServicesNFe::salvarDocumento(const DocumentoNFe& doc) {
    // A document without a file name is kept in memory only.
    if (!doc.nomeArq.empty()) gravarArquivo(doc.nomeArq, doc.xmlAssinado);
}

// Queries a receipt until the batch leaves status 105 or the attempts run out, then hands each
// protocol to the document with its key. Returns true when at least one document is confirmed;
// retorno_.Msg names the ones that are not.
bool WebServicesNFe::retorno(std::vector<DocumentoNFe>& docs, const std::string& recibo) {
    // Documents that matched a protocol of the previous query lose that protocol.
    for (const auto& p : retorno_.protocolos)
        for (auto& d : docs)
            if (ChaveDe(d.chave) == ChaveDe(p.chNFe)) d.procNFe = ProtocoloNFe{};
    retorno_ = ResultadoRetorno{};
    retorno_.Recibo = recibo;
    // Zero or a negative number of attempts means 5, and the pause between queries is at least
    // 1000 ms, so a configured 200 becomes 1000.
    const int tentativas = config_.tentativas <= 0 ? 5 : config_.tentativas;
    const int intervalo = std::max(config_.intervaloTentativas, 1000);
    auto esperar = [this](int ms) {
        // A configured esperar replaces the sleep completely and is called for zero or negative
        // times too.
        if (config_.esperar) config_.esperar(ms);
        else if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    const DocumentoNFe* primeiro = docs.empty() ? nullptr : &docs.front();
    const int ambiente = primeiro ? primeiro->tpAmb : config_.ambiente;
    if (primeiro && primeiro->tpAmb != config_.ambiente)
        throw ErroFiscal(
            "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");

    // Gives the authority time to process the batch before the first query.
    esperar(config_.aguardarConsultaRet);
    // Declared outside the loop because the protocols are read from t->ret after it ends.
    std::unique_ptr<Troca> t;
    for (;;) {
        // Each round needs a new Troca: executar sets ret only when it finds an element, so a
        // reused object could keep a pointer into the previous answer.
        t = std::make_unique<Troca>();
        t->operacao = "NFeRetAutorizacao";
        t->modelo = (primeiro ? primeiro->modelo : config_.modelo) == 65 ? "NFCe" : "NFe";
        t->uf = primeiro ? UFparaSigla(primeiro->cUF) : config_.uf;
        if (t->uf.empty()) t->uf = config_.uf;
        t->ambiente = ambiente;
        t->nsPadrao = kNs + "/wsdl/NFeRetAutorizacao4";
        t->acaoPadrao = t->nsPadrao + "/nfeRetAutorizacaoLote";
        t->dadosMsg = "<consReciNFe xmlns=\"" + kNs + "\" versao=\"" + config_.versao + "\"><tpAmb>" +
                      std::to_string(ambiente) + "</tpAmb><nRec>" + recibo + "</nRec></consReciNFe>";
        t->elementosResposta = {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg",
                                "nfeRetRecepcao2Result"};
        t->prefixo = recibo;
        t->parteEnvio = "ped-rec";
        t->parteResposta = "pro-rec";
        ++retorno_.consultas;
        executar(*t, retorno_);
        lerCabecalho(t->ret, retorno_);
        retorno_.Msg = retorno_.xMotivo;
        // consultas already counts the query just made, so tentativas limits the repetitions: with
        // 5, a batch that stays at 105 is queried six times.
        if (retorno_.cStat != 105 || retorno_.consultas > tentativas) break;
        esperar(intervalo);
    }
    // Anything but 104 has no protocols to hand out; Msg holds the authority's reason, and a batch
    // still at 105 ends here as well.
    if (retorno_.cStat != 104) return false;

    auto protocolos = XmlLido::filhos(t->ret, "protNFe");
    bool confirmado = false;
    for (size_t i = 0; i < protocolos.size(); ++i) {
        ProtocoloNFe p = lerProtocolo(protocolos[i]);
        retorno_.protocolos.push_back(p);
        for (auto& d : docs) {
            if (ChaveDe(d.chave) != ChaveDe(p.chNFe)) continue;
            // An authorised or denied document gets the protocol joined to its XML. With any other
            // status the XML stays as it was signed, and only the digest check and the recorded
            // protocol follow.
            if (statusProcessado(p.cStat)) {
                // i is the position among the protNFe elements of the answer, which lets
                // textoRecebido cut the matching one out of the raw text.
                anexarProtocoloAoDocumento(d, p, textoProtocolo(retorno_.respostaBruta, protocolos[i], i), d.versao, false);
            } else {
                conferirDigest(p, d.digestValue, d.chave,
                               config_.validarDigest ? ConferenciaDigest::Exata : ConferenciaDigest::Nenhuma);
                d.procNFe = p;
            }
        }
    }
    // The first protocol becomes the summary of the result and replaces the batch's own status, so
    // after this cStat is no longer the 104 of the batch.
    if (!retorno_.protocolos.empty()) {
        const auto& p = retorno_.protocolos.front();
        retorno_.Msg = retorno_.xMotivo = p.xMotivo;
        retorno_.ChaveNFe = p.chNFe;
        retorno_.Protocolo = p.nProt;
        retorno_.cStat = p.cStat;
    }
    std::string naoConfirmadas;
    // One confirmed document is enough for true, so a caller with several must look at each
    // procNFe. With one note at 100 and note 12 at 204, the result is true and Msg lists a line
    // starting with "12->204-".
    for (const auto& d : docs) {
        if (statusConfirmado(d.procNFe.cStat)) confirmado = true;
        else
            naoConfirmadas += d.nNF + "->" + std::to_string(d.procNFe.cStat) + "-" + d.procNFe.xMotivo + "\n";
    }
    if (!naoConfirmadas.empty()) retorno_.Msg = "Nota(s) não confirmadas:\n" + naoConfirmadas;
    return confirmado;
}

// Returns the authority's cStat without judging it; the details stay in status_. The state must be
// known, because its numeric code is both part of the request and the prefix of the files.
int WebServicesNFe::statusServico() {
    status_ = ResultadoStatus{};
    const int cUF = SiglaParaUF(config_.uf);
    if (cUF <= 0) throw ErroFiscal("UF inválida: " + config_.uf);
    Troca t;
    t.operacao = "NfeStatusServico";
    t.modelo = config_.modelo == 65 ? "NFCe" : "NFe";
    t.uf = config_.uf;
    t.ambiente = config_.ambiente;
    t.nsPadrao = kNs + "/wsdl/NFeStatusServico4";
    t.acaoPadrao = t.nsPadrao + "/nfeStatusServicoNF";
    t.dadosMsg = "<consStatServ xmlns=\"" + kNs + "\" versao=\"" + config_.versao + "\"><tpAmb>" +
                 std::to_string(config_.ambiente) + "</tpAmb><cUF>" + std::to_string(cUF) +
                 "</cUF><xServ>STATUS</xServ></consStatServ>";
    t.elementosResposta = {"nfeStatusServicoNF2Result", "nfeStatusServicoNFResult", "nfeResultMsg"};
    t.prefixo = std::to_string(cUF);
    t.parteEnvio = "ped-sta";
    t.parteResposta = "sta";
    executar(t, status_);
    lerCabecalho(t.ret, status_);
    status_.TMed = numero(XmlLido::texto(t.ret, "tMed"));
    status_.dhRetorno = XmlLido::texto(t.ret, "dhRetorno");
    status_.xObs = XmlLido::texto(t.ret, "xObs");
    status_.Msg = status_.xMotivo;
    return status_.cStat;
}

bool WebServicesNFe::consulta(std::vector<DocumentoNFe>& docs, const std::string& chaveTexto) {
    std::string chave = ChaveDe(chaveTexto);
    // Checked before consulta_ is reset, so an invalid key leaves the previous result in place.
    if (!ValidarChave(chave)) throw ErroFiscal("Chave \"" + chaveTexto + "\" inválida.");
    consulta_ = ResultadoConsulta{};
    consulta_.NFeChave = chave;

    Troca t;
    t.operacao = "NfeConsultaProtocolo";
    // The key tells where to ask: characters 0-1 are the state's code and 20-21 the model. "35" at
    // the start selects the state with code 35, and "65" at position 20 selects the NFC-e address;
    // the configuration fills in for an unknown value.
    const std::string modeloChave = chave.substr(20, 2);
    t.modelo = modeloChave == "65" ? "NFCe" : modeloChave == "55" ? "NFe" : (config_.modelo == 65 ? "NFCe" : "NFe");
    t.uf = UFparaSigla(numero(chave.substr(0, 2)));
    if (t.uf.empty()) t.uf = config_.uf;
    t.ambiente = docs.empty() ? config_.ambiente : docs.front().tpAmb;
    t.nsPadrao = kNs + "/wsdl/NFeConsultaProtocolo4";
    t.acaoPadrao = t.nsPadrao + "/nfeConsultaNF";
    t.dadosMsg = "<consSitNFe xmlns=\"" + kNs + "\" versao=\"" + config_.versao + "\"><tpAmb>" +
                 std::to_string(t.ambiente) + "</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + chave + "</chNFe></consSitNFe>";
    t.elementosResposta = {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"};
    t.prefixo = chave;
    t.parteEnvio = "ped-sit";
    t.parteResposta = "sit";
    executar(t, consulta_);

    xmlNodePtr ret = t.ret;
    lerCabecalho(ret, consulta_);
    consulta_.Msg = consulta_.xMotivo;
    xmlNodePtr protNFe = XmlLido::filho(ret, "protNFe");
    consulta_.protNFe = lerProtocolo(protNFe);
    if (protNFe) consulta_.protNFeTexto = textoProtocolo(consulta_.respostaBruta, protNFe, 0);

    // Cancellation: the cancellation answer, or a cancellation event.
    std::string protCanc, dhCanc, motivoCanc;
    bool cancelamento = false;
    // The cancellation answer is looked at before the events, so when both are present its
    // protocol, date and reason are the ones kept.
    if (xmlNodePtr retCanc = XmlLido::filho(ret, "retCancNFe")) {
        xmlNodePtr inf = XmlLido::filho(retCanc, "infCanc");
        if (inf && !XmlLido::texto(inf, "cStat").empty()) {
            cancelamento = true;
            protCanc = XmlLido::texto(inf, "nProt");
            dhCanc = XmlLido::texto(inf, "dhRecbto");
            motivoCanc = XmlLido::texto(inf, "xMotivo");
        }
    }
    std::string eventos, versaoEventos;
    size_t indiceEvento = 0;
    for (xmlNodePtr ev : XmlLido::filhos(ret, "procEventoNFe")) {
        consulta_.temEventos = true;
        // The texts of all events are joined for the NFeDFe file, not only those of cancellations.
        // indiceEvento advances with each one so that every event is cut from its own place in the
        // raw answer.
        eventos += textoRecebido(consulta_.respostaBruta, "procEventoNFe", ev, indiceEvento++);
        if (versaoEventos.empty()) versaoEventos = XmlLido::atributo(ev, "versao");
        xmlNodePtr infEv = XmlLido::procurar(ev->children, "infEvento");
        xmlNodePtr retEv = XmlLido::filho(ev, "retEvento");
        xmlNodePtr infRet = XmlLido::filho(retEv, "infEvento");
        std::string tp = XmlLido::texto(infEv, "tpEvento");
        // Only the first cancellation event with an answer (retEvento) counts; the flag keeps
        // later ones from replacing its protocol, date and reason.
        if (!cancelamento && (tp == "110111" || tp == "110112") && infRet) {
            cancelamento = true;
            protCanc = XmlLido::texto(infRet, "nProt");
            dhCanc = XmlLido::texto(infRet, "dhRegEvento");
            motivoCanc = XmlLido::texto(infRet, "xMotivo");
        }
    }
    // The cancellation is the later fact, so its protocol, date and reason go before those of the
    // authorisation.
    if (cancelamento) {
        consulta_.Protocolo = protCanc;
        consulta_.DhRecbto = dhCanc;
        consulta_.Msg = motivoCanc;
    } else if (!consulta_.protNFe.nProt.empty()) {
        consulta_.Protocolo = consulta_.protNFe.nProt;
        consulta_.DhRecbto = consulta_.protNFe.dhRecbto;
        consulta_.Msg = consulta_.protNFe.xMotivo;
    }

    // An unknown status is accepted only if the answer and its protocol agree on it and the
    // protocol carries the evidence that autorizaComStatusDesconhecido asks for.
    const bool autorizadaSemStatusConhecido =
        consulta_.protNFe.cStat == consulta_.cStat && autorizaComStatusDesconhecido(consulta_.protNFe);
    const bool resultado =
        statusProcessado(consulta_.cStat) || statusCancelado(consulta_.cStat) || autorizadaSemStatusConhecido;
    // Without a final state the documents are left alone; the reason can be read in consulta_.
    if (!resultado) return false;
    for (auto& d : docs) {
        if (ChaveDe(d.chave) != chave) continue;
        // A cancelled note has its XML changed only with atualizarXMLCancelado on. Any other note
        // is updated when the answer brought a protocol: 101 with the option off changes only the
        // recorded status, while 100 with a protocol goes on to attach it.
        const bool cancelado = statusCancelado(consulta_.cStat);
        bool atualizar = protNFe && (!cancelado || config_.atualizarXMLCancelado);
        if ((statusProcessado(consulta_.protNFe.cStat) || autorizadaSemStatusConhecido) &&
            !(cancelado && !config_.atualizarXMLCancelado))
            atualizar = true;
        // The digest is compared before anything in the document changes, whether or not the XML
        // will be updated.
        if (!d.digestValue.empty())
            conferirDigest(consulta_.protNFe, d.digestValue, d.chave,
                           config_.validarDigest ? ConferenciaDigest::SemCaixa : ConferenciaDigest::Nenhuma);
        d.procNFe.cStat = consulta_.cStat;
        if (!atualizar) continue;
        if (cancelado && config_.atualizarXMLCancelado) {
            // The protocol recorded is that of the cancellation, while digest and version still
            // come from the authorisation, which is where the answer carries them.
            d.procNFe.tpAmb = consulta_.tpAmb;
            d.procNFe.verAplic = consulta_.verAplic;
            d.procNFe.chNFe = chave;
            d.procNFe.dhRecbto = consulta_.DhRecbto;
            d.procNFe.nProt = consulta_.Protocolo;
            d.procNFe.digVal = consulta_.protNFe.digVal;
            d.procNFe.cStat = consulta_.cStat;
            d.procNFe.xMotivo = consulta_.xMotivo;
            d.procNFe.versao = consulta_.protNFe.versao;
            // Called after procNFe is filled, so the callback gets a document that already has the
            // cancellation's data. Without a callback the XML text stays as it is.
            if (d.regenerarCancelado) d.xmlAssinado = d.regenerarCancelado(d);
        } else {
            std::string texto = consulta_.protNFeTexto;
            // The text was cut from the raw answer with whatever quotes the server used;
            // attributes in single quotes are brought to double ones before the text is joined to
            // the document.
            std::replace(texto.begin(), texto.end(), '\'', '"');
            std::string versao = consulta_.protNFe.versao.empty() ? config_.versao : consulta_.protNFe.versao;
            anexarProtocoloAoDocumento(d, consulta_.protNFe, texto, versao, true);
            // anexarProtocoloAoDocumento has just copied the protocol's status into procNFe; the
            // status of the query is put back as the current one.
            d.procNFe.cStat = consulta_.cStat;
            // Must follow the attachment, because gravarNFeDFe reads the inside of the nfeProc
            // element. The document itself was saved by anexarProtocoloAoDocumento where the
            // configuration asks for it, hence the continue.
            if (config_.salvar && consulta_.temEventos) gravarNFeDFe(d, versao, eventos, versaoEventos);
            continue;
        }
        if (config_.salvar && consulta_.temEventos)
            gravarNFeDFe(d, consulta_.protNFe.versao.empty() ? config_.versao : consulta_.protNFe.versao, eventos,
                         versaoEventos);
        if (config_.salvar) salvarDocumento(d);
    }
    // Speaks of the key and not of the list: it is true even when docs is empty or holds no
    // document with this key.
    return true;
}

}  // namespace tkavlo::fiscal::exchange
