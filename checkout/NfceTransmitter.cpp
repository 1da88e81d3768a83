#include "checkout/NfceTransmitter.h"

#include "core/texto.hpp"
#include "engine.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/WebServices.h"

#include <QFile>

#include <filesystem>
#include <set>

namespace tkavlo::checkout {

using namespace tkavlo::fiscal;
namespace ex = tkavlo::fiscal::exchange;

FalhaTransmissao::FalhaTransmissao(Tipo t, const QString &d, int c, const QString &x)
    : std::runtime_error(d.toStdString()), tipo(t), cStat(c), xMotivo(x), detalhe(d)
{
}

using Tipo = FalhaTransmissao::Tipo;

FalhaTransmissao falhaDoTransporte(const ex::ErroTransporte &erro)
{
    using K = ex::FalhaTransporte;
    // Nothing left this computer when the server was not reached or the handshake failed; any
    // other failure may have delivered the request.
    const Tipo tipo = erro.tipo == K::SemConexao    ? Tipo::SemConexao
                      : erro.tipo == K::Certificado ? Tipo::Certificado
                                                    : Tipo::Indefinida;
    FalhaTransmissao f(tipo, QString::fromUtf8(erro.what()));
    f.doTransporte = true;
    f.codigoTransporte = erro.codigoTransporte;
    f.statusHttp = erro.statusHttp;
    return f;
}

NfceTransmitter::NfceTransmitter(NFeEngine &engine, const NfceEngineSettings &settings,
                                 std::shared_ptr<ex::Certificado> certificado)
    : m_engine(engine), m_settings(settings), m_cert(std::move(certificado))
{
}

std::shared_ptr<ex::Certificado> NfceTransmitter::abrirCertificado(const NfceEngineSettings &settings)
{
    try {
        auto cert = ex::Certificado::abrirDaPasta(settings.certificateFolder.toStdString(), settings.certificadoSerie,
                                                  settings.certificadoPin);
        cert->verificarValidade();
        return cert;
    } catch (const std::exception &e) {
        throw FalhaTransmissao(Tipo::Certificado, QString::fromUtf8(e.what()));
    }
}

NfceTransmitter::~NfceTransmitter() = default;

void NfceTransmitter::abrirCertificado()
{
    if (m_cert)
        return;
    m_cert = abrirCertificado(m_settings);
}

ex::WebServicesNFe &NfceTransmitter::ws()
{
    usarCertificado();
    m_ws = &m_engine.WebServices().Configurado();
    return *m_ws;
}

void NfceTransmitter::usarCertificado()
{
    abrirCertificado();
    m_engine.UsarCertificado(m_cert);
}

void NfceTransmitter::preparar(NotaFiscal &nf)
{
    assinar(nf);
    gravar(nf);
}

void NfceTransmitter::gravar(NotaFiscal &nf)
{
    try {
        nf.GravarXML();
    } catch (const std::exception &e) {
        throw FalhaTransmissao(Tipo::Local, QString::fromUtf8(e.what()));  // disk full: nothing was sent
    }
}

std::size_t NfceTransmitter::tamanhoDoEnvio(const NotaFiscal &nf)
{
    return ex::mensagemDoLote(FormatarDouble(nf.NFe.infNFe.versao, 2), "1", true, {nf.XMLAssinado()}).size();
}

void NfceTransmitter::assinar(NotaFiscal &nf)
{
    usarCertificado();
    nf.AssinarSemGravar();  // issuer's CNPJ against the certificate, signature, QR code
    nf.Validar();
}

void NfceTransmitter::falhou(const std::exception &e, bool envio)
{
    if (auto *f = dynamic_cast<const FalhaTransmissao *>(&e))
        throw *f;
    const QString texto = QString::fromUtf8(e.what());
    if (dynamic_cast<const ex::ErroLocal *>(&e))
        throw FalhaTransmissao(Tipo::Local, texto);  // never sent: not a lost answer
    if (auto *t = dynamic_cast<const ex::ErroTransporte *>(&e))
        throw falhaDoTransporte(*t);
    if (envio && m_ws) {
        // An answer was read and holds a verdict other than a processed one: a rejection,
        // unless it says the key is already in use (204), which only a query can settle, or
        // that the service is refusing traffic (656): the same document goes again later, under
        // the same number. A paused service (108, 109) processed nothing.
        std::string motivo;
        const int cStat = statusDoEnvio(motivo);
        if (ex::statusParalisado(cStat))
            throw FalhaTransmissao(Tipo::Paralisado, texto, cStat, QString::fromStdString(motivo));
        static const std::set<int> semVeredito{ex::kStatusChaveEmUso, ex::kStatusConsumoIndevido};
        // Only a status known to be a rejection is one: an unknown one may be an authorisation.
        if (cStat > 0 && !semVeredito.count(cStat) && ex::statusRejeicao(cStat))
            throw FalhaTransmissao(Tipo::Rejeicao, texto, cStat, QString::fromStdString(motivo));
    }
    throw FalhaTransmissao(Tipo::Indefinida, texto);
}

int NfceTransmitter::statusDoEnvio(std::string &motivo) const
{
    if (!m_ws)
        return 0;
    const ex::ResultadoEnviar &r = m_ws->resultadoEnviar();
    const ex::ResultadoRetorno &ret = m_ws->resultadoRetorno();
    if (!ret.protocolos.empty()) {
        motivo = ret.protocolos.front().xMotivo;
        return ret.protocolos.front().cStat;
    }
    if (!r.retWS.empty() && !ex::statusDoLote(r.cStat)) {
        motivo = r.xMotivo;
        return r.cStat;
    }
    return 0;
}

NfceEnvio NfceTransmitter::enviarDocumento(ex::DocumentoNFe &doc)
{
    std::vector<ex::DocumentoNFe> docs{doc};
    try {
        ws().autorizarOuFalhar(docs, "1", true);
    } catch (const std::exception &e) {
        std::string motivo;
        if (statusDoEnvio(motivo) == ex::kStatusChaveEmUso) {
            // This very key is already on record (an earlier send of it, perhaps by another
            // till, reached the authority): its protocol, consulted, is the verdict.
            const NfceConsulta c = consultar(QString::fromStdString(doc.chave), QString::fromStdString(doc.nomeArq));
            if (c.executada && ex::statusProcessado(c.cStat))
                return {c.cStat, c.protocolo, c.xMotivo};
        }
        falhou(e, true);
    }
    doc = docs[0];
    const ex::ProtocoloNFe &p = doc.procNFe;
    // An authorisation under a status the till does not know (protocol number and digest
    // checked) is recorded as one; the authority's own code stays in the stored protocol.
    const int cStat = ex::autorizaComStatusDesconhecido(p) ? 100 : p.cStat;
    // The authority's message to the issuer (cMsg/xMsg) goes with the verdict the operator reads.
    QString motivo = QString::fromStdString(p.xMotivo);
    if (!p.xMsg.empty())
        motivo += QStringLiteral(" (mensagem da SEFAZ %1: %2)")
                      .arg(QString::fromStdString(p.cMsg), QString::fromStdString(p.xMsg));
    // A protocol is attached to the document only when it names the document's key.
    const bool confere = !p.nProt.empty() && !p.digVal.empty() && p.digVal == doc.digestValue;
    return {cStat, QString::fromStdString(p.nProt), motivo, confere};
}

NfceEnvio NfceTransmitter::transmitir(NotaFiscal &nf)
{
    const auto &ide = nf.NFe.ide;
    ex::DocumentoNFe doc;
    doc.chave = nf.NFe.infNFe.ID.substr(3);
    doc.nNF = std::to_string(ide.nNF);
    doc.modelo = 65;
    doc.cUF = ide.cUF;
    doc.tpAmb = static_cast<int>(ide.tpAmb);
    doc.xmlAssinado = nf.XMLAssinado();
    doc.digestValue = nf.NFe.signature.DigestValue;
    doc.nomeArq = nf.NomeArq;
    doc.versao = FormatarDouble(nf.NFe.infNFe.versao, 2);
    const NfceEnvio envio = enviarDocumento(doc);
    nf.SetXMLOriginal(doc.xmlAssinado);
    return envio;
}

NfceEnvio NfceTransmitter::reenviar(const QString &chave, const QString &arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        throw FalhaTransmissao(Tipo::Indefinida, QStringLiteral("Documento assinado não encontrado: %1").arg(arquivo));
    ex::DocumentoNFe doc;
    doc.chave = chave.toStdString();
    doc.nNF = std::to_string(chave.mid(25, 9).toInt());
    doc.modelo = 65;
    doc.cUF = chave.left(2).toInt();
    doc.tpAmb = m_settings.ambiente;
    doc.xmlAssinado = f.readAll().toStdString();
    doc.digestValue = ex::lerAssinatura(doc.xmlAssinado).digestValue;
    doc.nomeArq = arquivo.toStdString();
    return enviarDocumento(doc);
}

int NfceTransmitter::statusServico()
{
    try {
        return ws().statusServico();
    } catch (const std::exception &e) {
        falhou(e, false);
    }
}

NfceConsulta NfceTransmitter::consultar(const QString &chave, const QString &arquivoDocumento)
{
    try {
        return consultarSemClassificar(chave, arquivoDocumento);
    } catch (const std::exception &e) {
        falhou(e, false);
    }
}

NfceConsulta NfceTransmitter::consultarSemClassificar(const QString &chave, const QString &arquivoDocumento)
{
    std::vector<ex::DocumentoNFe> docs;
    QFile f(arquivoDocumento);
    if (!arquivoDocumento.isEmpty() && f.open(QIODevice::ReadOnly)) {
        ex::DocumentoNFe d;
        d.chave = chave.toStdString();
        d.modelo = 65;
        d.cUF = chave.left(2).toInt();
        d.tpAmb = m_settings.ambiente;
        d.xmlAssinado = f.readAll().toStdString();
        d.digestValue = ex::lerAssinatura(d.xmlAssinado).digestValue;
        d.nomeArq = arquivoDocumento.toStdString();
        docs.push_back(std::move(d));
    }
    ex::WebServicesNFe &w = ws();
    w.config().ambiente = m_settings.ambiente;
    NfceConsulta c;
    c.executada = w.consulta(docs, chave.toStdString());
    c.cStat = w.resultadoConsulta().cStat;
    // An authorisation under a status the till does not know counts as one once its digest was
    // compared with the signed document's (which the exchange layer does when it has the file).
    if (c.executada && !docs.empty() && ex::autorizaComStatusDesconhecido(w.resultadoConsulta().protNFe))
        c.cStat = 100;
    c.protocolo = QString::fromStdString(w.resultadoConsulta().Protocolo);
    c.xMotivo = QString::fromStdString(w.resultadoConsulta().xMotivo);
    return c;
}

} // namespace tkavlo::checkout
