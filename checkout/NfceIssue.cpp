#include "checkout/NfceIssue.h"

#include "checkout/NfceConfigurator.h"
#include "checkout/NfceDocumentBuilder.h"
#include "checkout/NfceRecords.h"
#include "checkout/NfceTransmitter.h"
#include "checkout/SaleBookkeeping.h"
#include "engine.hpp"
#include "fiscal/exchange/Certificado.h"
#include "fiscal/exchange/WebServices.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tkavlo::checkout {

using sql::Row;

namespace {

QString lerTexto(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

[[noreturn]] void falhar(const QString &mensagem) { throw std::runtime_error(mensagem.toStdString()); }

} // namespace

NfceIssue::NfceIssue(QSqlDatabase db, Row gerenciador, NfceLocalSettings local, NfceCallbacks callbacks)
    : m_db(db), m_gerenciador(std::move(gerenciador)), m_local(std::move(local)), m_cb(std::move(callbacks)),
      m_engine(std::make_unique<fiscal::NFeEngine>())
{
    NfceConfigurator::applyFixedSettings(*m_engine);
}

NfceIssue::~NfceIssue() = default;

void NfceIssue::linha(const QString &texto)
{
    if (m_cb.appendLine)
        m_cb.appendLine(texto);
}

NfceOutcome NfceIssue::emitir(const NfceSale &venda)
{
    // Nothing is written before the company record and the settings are known to be usable.
    QStringList problemas = NfceConfigurator::preflight(m_gerenciador, m_local);
    problemas << NfceConfigurator::preflightComprador(
        sql::scalar(m_db, QStringLiteral("select CPF from CUPOM where COD_CUPOM = ? and COD_GERENCIADOR = ?"),
                    {venda.codCupom, venda.codGerenciador})
            .toString());
    if (!problemas.isEmpty())
        falhar(problemas.join(QLatin1Char('\n')));
    const NfceConfigurator configurator;
    const auto certificado =
        NfceTransmitter::abrirCertificado(configurator.configure(*m_engine, m_gerenciador, QDate::currentDate(), m_local));

    NfceOutcome out;
    // A sale whose earlier send had no known outcome may already be authorised: never draw a
    // second number for it before asking the authority.
    for (const Row &anterior : NfceRecords(m_db).enviosAnteriores(venda.codGerenciador, venda.codCupom)) {
        const NfceEngineSettings s =
            configurator.configure(*m_engine, m_gerenciador, anterior.value("DATA_LANCAMENTO").toDate(), m_local);
        if (concluirAnterior(anterior, s, certificado, out))
            return out;
    }

    NfceRecords records(m_db);
    const Row nfce = records.criarNfce(venda.codGerenciador, venda.codCupom);       // actCriarNFCE
    out.codNfce = nfce.value("COD_NFCE").toInt();
    const NfceEngineSettings settings =                                              // actConfiguraNFe
        configurator.configure(*m_engine, m_gerenciador, nfce.value("DATA_LANCAMENTO").toDate(), m_local);
    const QList<Row> itens = records.itens(venda.codGerenciador, out.codNfce);
    fiscal::NotaFiscal &nf =                                                         // actGeraNfce
        NfceDocumentBuilder(m_db).gerar(*m_engine, m_gerenciador, nfce, itens, venda);

    linha(QStringLiteral("Aguarde a transmissão."));
    linha(QStringLiteral("Validando... OK"));
    linha(QStringLiteral("Assinando... OK"));
    linha(QStringLiteral("Salvando Arquivo... OK"));
    nf.GerarXML();
    nf.GravarXML();
    linha(QStringLiteral("Transmitindo... "));
    out.chave = QString::fromStdString(nf.NFe.infNFe.ID).mid(3);
    records.gravarChave(nfce.value("SEQUENCIAL").toInt(), out.chave);

    NfceTransmitter transmissor(*m_engine, settings, certificado);
    const NfceEnvio envio = transmissor.enviar(nf);
    out.arquivoXml = QString::fromStdString(nf.NomeArq);
    linha(QStringLiteral("Arquivo gerado em: ") + out.arquivoXml);
    if (m_cb.replaceText)
        m_cb.replaceText(lerTexto(out.arquivoXml));

    try {
        const NfceConsulta consulta = transmissor.consultar(out.chave);
        if (consulta.executada) {
            out.cStat = consulta.cStat;
            out.protocolo = consulta.protocolo;
        }
    } catch (const std::exception &) {
        // The send itself gave a verdict: an authorised document must be recorded as such
        // even when the confirming query cannot reach the authority.
        if (envio.cStat != 100)
            throw;
        out.cStat = envio.cStat;
        out.protocolo = envio.protocolo;
    }
    if (out.cStat != 0) {
        m_engine->NotasFiscais.Clear();
        m_engine->NotasFiscais.LoadFromFile(settings.documentPath(out.chave).toStdString(), false);
        out.arquivoXml = settings.documentPath(out.chave);
    }
    if (out.cStat == 100) {
        registrarAutorizacao(nfce, QString::fromStdString(m_engine->NotasFiscais[0].NFe.infNFe.ID).mid(3), out.protocolo);
        out.autorizada = true;
    }
    imprimirEGravarPdf(settings, fiscal::exchange::statusProcessado(envio.cStat), out);
    return out;
}

bool NfceIssue::concluirAnterior(const Row &anterior, const NfceEngineSettings &settings,
                                 const std::shared_ptr<fiscal::exchange::Certificado> &certificado, NfceOutcome &out)
{
    const QString chave = anterior.value("NOTA_FISCAL_CHAVE").toString().trimmed();
    const QString arquivo = settings.documentPath(chave);
    const bool temArquivo = QFileInfo(arquivo).isFile();
    NfceConsulta consulta;
    try {
        NfceTransmitter transmissor(*m_engine, settings, certificado);
        consulta = transmissor.consultar(chave, temArquivo ? arquivo : QString());
    } catch (const std::exception &e) {
        falhar(QStringLiteral("Não foi possível confirmar na SEFAZ a situação da NFC-e nº %1 desta venda, "
                              "transmitida antes (chave %2):\n%3\nNenhuma nova NFC-e foi emitida; "
                              "tente finalizar novamente.")
                   .arg(anterior.value("COD_NFCE").toString(), chave, QString::fromUtf8(e.what())));
    }
    if (!consulta.executada || consulta.cStat != 100)
        return false;

    out.codNfce = anterior.value("COD_NFCE").toInt();
    out.chave = chave;
    out.cStat = consulta.cStat;
    out.protocolo = consulta.protocolo;
    out.reaproveitada = true;
    linha(QStringLiteral("NFC-e nº %1 desta venda já autorizada pela SEFAZ (protocolo %2).")
              .arg(out.codNfce)
              .arg(out.protocolo));
    registrarAutorizacao(anterior, chave, out.protocolo);
    out.autorizada = true;
    m_engine->NotasFiscais.Clear();
    if (temArquivo) {
        m_engine->NotasFiscais.LoadFromFile(arquivo.toStdString(), false);
        out.arquivoXml = arquivo;
        if (m_cb.replaceText)
            m_cb.replaceText(lerTexto(arquivo));
        imprimirEGravarPdf(settings, true, out);
    } else {
        out.erroImpressao = QStringLiteral("O arquivo da NFC-e autorizada não foi encontrado: %1").arg(arquivo);
    }
    return true;
}

void NfceIssue::registrarAutorizacao(const Row &nfce, const QString &chave, const QString &protocolo)
{
    const int codGerenciador = nfce.value("COD_GERENCIADOR").toInt();
    // Row, stock and cash flow together: all of them or none (a failure leaves the row at
    // STATUS 0, and the next "Finalizar" completes the sale from the authority's answer).
    if (!m_db.transaction())
        falhar(QStringLiteral("Não foi possível iniciar a gravação da NFC-e autorizada."));
    try {
        NfceRecords(m_db).marcarAutorizada(nfce.value("SEQUENCIAL").toInt(), chave, protocolo);
        SaleBookkeeping contas(m_db);
        contas.baixarEstoque(NfceRecords(m_db).itens(codGerenciador, nfce.value("COD_NFCE").toInt()));
        contas.lancarFluxoDeCaixa(codGerenciador, nfce.value("VALOR_TOTAL_NFCE").toDouble(),
                                  nfce.value("COD_CUPOM").toInt());
        if (!m_db.commit())
            falhar(QStringLiteral("Não foi possível gravar a NFC-e autorizada."));
    } catch (...) {
        m_db.rollback();
        throw;
    }
}

void NfceIssue::imprimirEGravarPdf(const NfceEngineSettings &settings, bool imprimir, NfceOutcome &out)
{
    if (m_engine->NotasFiscais.Count() == 0)
        return;
    const fiscal::NotaFiscal &nota = m_engine->NotasFiscais[0];
    QStringList erros;
    if (imprimir && m_cb.printDanfe) {
        try {
            m_cb.printDanfe({*m_engine, nota, settings.printerName, settings.pdfFolder, false});
        } catch (const std::exception &e) {
            erros << QStringLiteral("Erro na impressão do DANFE NFC-e: ") + QString::fromUtf8(e.what());
        }
    }
    if (m_cb.writePdf) {
        try {
            out.arquivoPdf = m_cb.writePdf({*m_engine, nota, settings.printerName, settings.pdfFolder, true});
        } catch (const std::exception &e) {
            erros << QStringLiteral("Erro ao gravar o PDF do DANFE NFC-e: ") + QString::fromUtf8(e.what());
        }
    }
    out.erroImpressao = erros.join(QLatin1Char('\n'));
}

} // namespace tkavlo::checkout
