#include "checkout/NfceTransmitter.h"

#include "engine.hpp"
#include "fiscal/exchange/Assinador.h"
#include "fiscal/exchange/Validador.h"
#include "fiscal/exchange/WebServices.h"

#include <QFile>

#include <filesystem>

namespace tkavlo::checkout {

using namespace tkavlo::fiscal;
namespace ex = tkavlo::fiscal::exchange;

NfceTransmitter::NfceTransmitter(NFeEngine &engine, const NfceEngineSettings &settings,
                                 std::shared_ptr<ex::Certificado> certificado)
    : m_engine(engine), m_settings(settings), m_cert(std::move(certificado))
{
}

std::shared_ptr<ex::Certificado> NfceTransmitter::abrirCertificado(const NfceEngineSettings &settings)
{
    auto cert = ex::Certificado::abrirDaPasta(settings.certificateFolder.toStdString(), settings.certificadoSerie,
                                              settings.certificadoPin);
    cert->verificarValidade();
    return cert;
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
    if (m_ws)
        return *m_ws;
    abrirCertificado();
    ex::ConfigWebServices cfg;
    cfg.uf = m_settings.uf.toStdString();
    cfg.ambiente = m_settings.ambiente;
    cfg.modelo = 65;
    cfg.transporte.certificado = m_cert;
    cfg.transporte.caBundle = m_settings.caBundle.toStdString();
    cfg.transporte.timeoutMs = m_settings.timeoutMs;
    cfg.transporte.somenteTls12 = m_settings.tls12;
    cfg.pastaArquivos = m_settings.saveFolder.toStdString();
    cfg.salvar = cfg.salvarSoap = true;
    NFeEngine *engine = &m_engine;
    cfg.resolvedor = [engine](const std::string &servico, const std::string &modelo, const std::string &uf, int amb) {
        const ServicoEncontrado s = engine->Servicos().LerServicoDeParams(
            modelo, uf, amb == 1 ? TpAmb::taProducao : TpAmb::taHomologacao, servico, 4.00);
        return ex::EnderecoServico{s.url, s.soapNamespace, s.soapAction};
    };
    m_ws = std::make_unique<ex::WebServicesNFe>(std::move(cfg));
    return *m_ws;
}

void NfceTransmitter::preparar(NotaFiscal &nf)
{
    abrirCertificado();
    if (nf.XMLOriginal().empty())
        nf.GerarXML();

    // Signature, then the QR code over the signature's digest, then the final text.
    const std::string assinado = ex::assinarXml(nf.XMLOriginal(), *m_cert);
    const ex::DadosAssinatura a = ex::lerAssinatura(assinado);
    nf.NFe.signature = {a.uri, a.digestValue, a.signatureValue, a.x509Certificate};
    QRCodeNFCe qr = m_engine.QRCode();
    const auto &ide = nf.NFe.ide;
    const auto &tot = nf.NFe.total.icmsTot;
    nf.NFe.infNFeSupl.qrCode = qr.GetURLQRCode(ide.cUF, ide.tpAmb, nf.NFe.infNFe.ID, nf.NFe.dest.CNPJCPF, ide.dEmi,
                                               tot.vNF, tot.vICMS, a.digestValue, nf.NFe.infNFe.versao);
    nf.NFe.infNFeSupl.urlChave = qr.GetURLConsultaNFCe(ide.cUF, ide.tpAmb, nf.NFe.infNFe.versao);
    nf.GerarXML();

    ex::validarNFe(nf.XMLAssinado(), m_engine.Configuracoes.PastaSchemas(), "4.00", nf.Alertas);
    nf.GravarXML();
}

NfceEnvio NfceTransmitter::enviar(NotaFiscal &nf)
{
    preparar(nf);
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
    std::vector<ex::DocumentoNFe> docs{doc};
    ws().envia(docs, "1", true);
    nf.SetXMLOriginal(docs[0].xmlAssinado);
    return {docs[0].procNFe.cStat, QString::fromStdString(docs[0].procNFe.nProt),
            QString::fromStdString(docs[0].procNFe.xMotivo)};
}

NfceConsulta NfceTransmitter::consultar(const QString &chave, const QString &arquivoDocumento)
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
    c.protocolo = QString::fromStdString(w.resultadoConsulta().Protocolo);
    c.xMotivo = QString::fromStdString(w.resultadoConsulta().xMotivo);
    return c;
}

} // namespace tkavlo::checkout
