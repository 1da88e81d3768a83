/*
 * Connects the fiscal model to the exchange layer. An operation copies the current settings into
 * the exchange configuration, maps the collection into a vector of documents, runs on that vector
 * and copies the results back by position. Sending signs and validates first; consulting either
 * clears the collection and asks about one key, or asks about each document in turn. The exchange
 * object, the service table and the certificate are kept between calls and renewed from the
 * settings when needed.
 */
#include "engine.hpp"

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "key/chave.hpp"

namespace tkavlo::fiscal {

namespace {

namespace ex = tkavlo::fiscal::exchange;

ex::ProtocoloNFe ParaProtocolo(const ProcNFe& p) {
    ex::ProtocoloNFe r;
    // A protocol with no number and status 0 gets environment 0, a value neither TpAmb member has,
    // so an empty one differs from a real one.
    r.tpAmb = p.nProt.empty() && p.cStat == 0 ? 0 : static_cast<int>(p.tpAmb);
    r.verAplic = p.verAplic;
    r.chNFe = p.chNFe;
    r.dhRecbto = p.dhRecbto.Vazia() ? std::string() : p.dhRecbto.FormatarDataHoraTZ();
    r.nProt = p.nProt;
    r.digVal = p.digVal;
    r.cStat = p.cStat;
    r.xMotivo = p.xMotivo;
    // Zero or less becomes an empty text, which StrToInt64Def turns back into 0 in ParaProcNFe.
    r.cMsg = p.cMsg > 0 ? std::to_string(p.cMsg) : std::string();
    r.xMsg = p.xMsg;
    return r;
}

ProcNFe ParaProcNFe(const ex::ProtocoloNFe& p) {
    ProcNFe r;
    // Every value but 1 becomes taHomologacao, including the 0 that ParaProtocolo writes for an
    // empty protocol.
    r.tpAmb = p.tpAmb == 1 ? TpAmb::taProducao : TpAmb::taHomologacao;
    r.verAplic = p.verAplic;
    r.chNFe = p.chNFe;
    // An empty or unreadable date becomes a default DataHora instead of an error.
    r.dhRecbto = DataHora::Ler(p.dhRecbto).value_or(DataHora{});
    r.nProt = p.nProt;
    r.digVal = p.digVal;
    r.cStat = p.cStat;
    r.xMotivo = p.xMotivo;
    r.cMsg = static_cast<int>(StrToInt64Def(p.cMsg, 0));
    r.xMsg = p.xMsg;
    return r;
}

// The document as the exchange layer sees it (a thin view: key, texts, file, protocol).
ex::DocumentoNFe ParaDocumento(NotaFiscal& nf, const Configuracoes& cfg) {
    ex::DocumentoNFe d;
    const NFe& n = nf.NFe;
    d.chave = ChaveDe(n.infNFe.ID);
    d.nNF = std::to_string(n.ide.nNF);
    d.modelo = n.ide.modelo;
    d.cUF = n.ide.cUF;
    d.tpAmb = static_cast<int>(n.ide.tpAmb);
    d.versao = FormatarDouble(n.infNFe.versao, 2);
    d.xmlAssinado = nf.XMLAssinado().empty() ? nf.XMLOriginal() : nf.XMLAssinado();
    d.digestValue = n.signature.DigestValue;
    // The name stays empty when saving is off or there is no key, and DoDocumento then stops
    // before writing a file.
    if (cfg.Arquivos.salvar && !d.chave.empty())
        d.nomeArq = nf.NomeArq.empty() ? nf.CalcularNomeArquivoCompleto() : nf.NomeArq;
    d.procNFe = ParaProtocolo(n.procNFe);
    // The callback holds a reference to `nf`, so the collection must keep that document in place
    // while the exchange runs. The protocol goes into the model first, so GerarXML works from the
    // new one.
    d.regenerarCancelado = [&nf](const ex::DocumentoNFe& doc) {
        nf.NFe.procNFe = ParaProcNFe(doc.procNFe);
        return nf.GerarXML();
    };
    return d;
}

// Results back into the model; an authorised text is saved under the computed document
// name too when that differs from the file the exchange wrote.
void DoDocumento(NotaFiscal& nf, const ex::DocumentoNFe& d, const Configuracoes& cfg) {
    nf.NFe.procNFe = ParaProcNFe(d.procNFe);
    // Picks the text by the same rule as ParaDocumento, so equality means the exchange left the
    // XML alone. The protocol has been copied by then; only the XML and the files are skipped.
    const std::string& antes = nf.XMLAssinado().empty() ? nf.XMLOriginal() : nf.XMLAssinado();
    if (d.xmlAssinado == antes) return;
    nf.SetXMLOriginal(d.xmlAssinado);
    if (d.nomeArq.empty()) return;
    if (nf.NomeArq.empty()) nf.NomeArq = d.nomeArq.string();
    const bool gravar = !cfg.Arquivos.salvarApenasNFeProcessadas || ex::statusProcessado(d.procNFe.cStat);
    if (!gravar) return;
    std::string calculado = nf.CalcularNomeArquivoCompleto();
    if (calculado != d.nomeArq.string()) GravarArquivoTexto(calculado, nf.XMLOriginal());
}

}  // namespace

// ---- WebServicesEngine --------------------------------------------------------------

exchange::WebServicesNFe& WebServicesEngine::exchange() const {
    // Made on first use with default settings, so the result accessors also work before an
    // operation has run.
    if (!ws_) ws_ = std::make_unique<ex::WebServicesNFe>(ex::ConfigWebServices{});
    return *ws_;
}

exchange::WebServicesNFe& WebServicesEngine::Configurado() {
    const Configuracoes& k = engine_.Configuracoes;
    ex::ConfigWebServices c;
    c.uf = k.WebServices.UF;
    c.ambiente = static_cast<int>(k.Geral.ambiente);
    c.modelo = static_cast<int>(k.Geral.modeloDF);
    c.versao = FormatarDouble(k.Geral.versaoDF, 2);
    // The resolver runs later, during an operation, so it keeps a pointer to the engine, which
    // cannot be copied, and its own copy of the version.
    NFeEngine* e = &engine_;
    const double versao = k.Geral.versaoDF;
    c.resolvedor = [e, versao](const std::string& servico, const std::string& modelo, const std::string& uf, int amb) {
        ServicoEncontrado s = e->Servicos().LerServicoDeParams(
            modelo, uf, amb == 1 ? TpAmb::taProducao : TpAmb::taHomologacao, servico, versao);
        return ex::EnderecoServico{s.url, s.soapNamespace, s.soapAction};
    };
    c.transporte.certificado = engine_.Certificado();
    c.transporte.caBundle = k.WebServices.caBundle;
    c.transporte.timeoutMs = k.WebServices.timeoutMs;
    c.transporte.somenteTls12 = k.WebServices.somenteTls12;
    c.verificarValidadeCertificado = k.Certificados.verificarValidade;
    c.pastaArquivos = k.Arquivos.PastaSalvar();
    c.salvar = k.Arquivos.salvar;
    // SOAP files need both switches on: general saving and the web-service one.
    c.salvarSoap = k.Arquivos.salvar && k.WebServices.salvar;
    c.salvarApenasProcessadas = k.Arquivos.salvarApenasNFeProcessadas;
    c.validarDigest = k.Geral.validarDigest;
    c.atualizarXMLCancelado = k.Geral.atualizarXMLCancelado;
    c.aguardarConsultaRet = k.WebServices.aguardarConsultaRet;
    c.intervaloTentativas = k.WebServices.intervaloTentativas;
    c.tentativas = k.WebServices.tentativas;
    c.log = engine_.Log;
    c.esperar = engine_.Esperar;
    // The whole configuration is replaced before each operation, so changed settings take effect
    // on the next run. exchange() also creates the object that the next line dereferences.
    exchange().config() = std::move(c);
    return *ws_;
}

// Results go back by index, so `op` must keep the vector's order and size, and the collection must
// not change while it runs.
template <class Operacao>
bool WebServicesEngine::Executar(Operacao op) {
    ex::WebServicesNFe& ws = Configurado();
    NotasFiscais& col = engine_.NotasFiscais;
    const Configuracoes& cfg = engine_.Configuracoes;
    std::vector<ex::DocumentoNFe> docs;
    docs.reserve(col.Count());
    for (std::size_t i = 0; i < col.Count(); ++i) docs.push_back(ParaDocumento(col[i], cfg));
    auto devolver = [&] {
        for (std::size_t i = 0; i < col.Count(); ++i) DoDocumento(col[i], docs[i], cfg);
    };
    bool r = false;
    try {
        r = op(ws, docs);
    } catch (...) {
        devolver();  // a protocol attached before the failure stays attached
        throw;
    }
    devolver();
    return r;
}

bool WebServicesEngine::AutorizarOuFalhar(const std::string& lote, bool sincrono) {
    return Executar([&](ex::WebServicesNFe& ws, std::vector<ex::DocumentoNFe>& d) { return ws.autorizarOuFalhar(d, lote, sincrono); });
}

bool WebServicesEngine::PedirAutorizacao(const std::string& lote, bool sincrono) {
    return Executar([&](ex::WebServicesNFe& ws, std::vector<ex::DocumentoNFe>& d) { return ws.pedirAutorizacao(d, lote, sincrono); });
}

bool WebServicesEngine::Retorno(const std::string& recibo) {
    return Executar([&](ex::WebServicesNFe& ws, std::vector<ex::DocumentoNFe>& d) { return ws.retorno(d, recibo); });
}

bool WebServicesEngine::Consulta(const std::string& chave) {
    return Executar([&](ex::WebServicesNFe& ws, std::vector<ex::DocumentoNFe>& d) { return ws.consulta(d, chave); });
}

// ---- NFeEngine ----------------------------------------------------------------------

NFeServicos& NFeEngine::Servicos() {
    const NFeServicos::Opcoes& o = servicos_.GetOpcoes();
    if (o.arquivoServicos != Configuracoes.arquivoServicos || o.pastaInstalacao != Configuracoes.pastaInstalacao ||
        o.pastaSchemas != Configuracoes.PastaSchemas()) {
        // Starting from a copy keeps the options not listed here. SetOpcoes is called only when
        // one of the three paths differs.
        NFeServicos::Opcoes n = o;
        n.arquivoServicos = Configuracoes.arquivoServicos;
        n.pastaInstalacao = Configuracoes.pastaInstalacao;
        n.pastaSchemas = Configuracoes.PastaSchemas();
        servicos_.SetOpcoes(n);
    }
    return servicos_;
}

std::shared_ptr<const exchange::Certificado> NFeEngine::Certificado() {
    const std::string pasta = Configuracoes.PastaCertificados();
    const ConfigCertificados& c = Configuracoes.Certificados;
    if (!certificado_ || pasta != certPasta_ || c.NumeroSerie != certSerie_ || c.Senha != certSenha_) {
        // The old certificate is dropped first and the settings are recorded only after a
        // successful opening. If opening throws, the pointer stays null and the next call tries
        // again.
        certificado_.reset();
        certificado_ = ex::Certificado::abrirDaPasta(pasta, c.NumeroSerie, c.Senha);
        certPasta_ = pasta;
        certSerie_ = c.NumeroSerie;
        certSenha_ = c.Senha;
    }
    return certificado_;
}

void NFeEngine::UsarCertificado(std::shared_ptr<const exchange::Certificado> certificado) {
    // Recording the current settings makes Certificado() see no change and return this object. A
    // null pointer would make it open the folder's certificate instead.
    certificado_ = std::move(certificado);
    certPasta_ = Configuracoes.PastaCertificados();
    certSerie_ = Configuracoes.Certificados.NumeroSerie;
    certSenha_ = Configuracoes.Certificados.Senha;
}

bool NFeEngine::Enviar(int lote, bool imprimir, bool sincrono) {
    const std::size_t n = NotasFiscais.Count();
    // The size limits come before signing, so a refused batch leaves the documents unsigned: 50
    // pass, 51 do not.
    if (n == 0) throw EFiscalError("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (n > 50)
        throw EFiscalError("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                           std::to_string(n));
    if (NotasFiscais[0].NFe.ide.modelo == 65 && n > 1)
        throw EFiscalError("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                           std::to_string(n));
    NotasFiscais.Assinar();
    NotasFiscais.Validar();
    // The boolean result is not needed: whether a document was confirmed is read from its own
    // status below.
    webServices_.AutorizarOuFalhar(std::to_string(lote), sincrono);
    if (imprimir && Imprimir)
        for (std::size_t i = 0; i < NotasFiscais.Count(); ++i)
            if (exchange::statusConfirmado(NotasFiscais[i].NFe.procNFe.cStat)) Imprimir(NotasFiscais[i]);
    return true;
}

bool NFeEngine::Consultar(const std::string& chave) {
    if (!Trim(chave).empty()) {
        // The key is trimmed only for the emptiness test and passed on as given. With the
        // collection cleared, Executar maps no documents.
        NotasFiscais.Clear();
        return webServices_.Consulta(chave);
    }
    if (NotasFiscais.Count() == 0) throw EFiscalError("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    bool todas = true;
    // Consulta stands before && so that one failed document does not stop the others from being
    // consulted. Each call maps the whole collection again, so three documents mean three runs
    // over three documents.
    for (std::size_t i = 0; i < NotasFiscais.Count(); ++i)
        todas = webServices_.Consulta(ChaveDe(NotasFiscais[i].NFe.infNFe.ID)) && todas;
    return todas;
}

}  // namespace tkavlo::fiscal
