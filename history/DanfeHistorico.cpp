/*
 * Outputs the document held by the engine as a DANFE: on paper, to a PDF file or to a PDF in
 * memory. Each call builds its own report component from the same settings, so nothing carries
 * over between printing and saving. Printing tries the ESC/POS route first and uses the report
 * only when that route did not handle it.
 */
#include "history/DanfeHistorico.h"

#include "engine.hpp"
#include "receipt/TDANFCeEscPos.h"
#include "receipt/TDANFCeReport.h"

#include <QBuffer>

namespace tkavlo::history {

namespace {

receipt::TDANFCeReport componente(fiscal::NFeEngine &engine, const SaidaDanfe &saida)
{
    receipt::TDANFCeReport danfe;
    danfe.SetNFeEngine(&engine);
    danfe.Impressora = saida.impressora;
    danfe.MostraPreview = false;
    danfe.PathPDF = saida.pastaPdf;
    danfe.MargemSuperior = danfe.MargemInferior = 0.8;
    danfe.MargemEsquerda = 1.5;
    danfe.MargemDireita = saida.margemDireita;
    danfe.CasasDecimais.qCom = danfe.CasasDecimais.vUnCom = 2;
    danfe.CasasDecimais.mask_qCom = danfe.CasasDecimais.mask_vUnCom = QStringLiteral(",0.00");
    danfe.FonteLinhaItem.family = QStringLiteral("Lucida Console");
    // An empty function leaves the component's own Imprimir in place.
    if (saida.imprimir)
        danfe.Imprimir = saida.imprimir;
    return danfe;
}

} // namespace

void imprimeDanfe(fiscal::NFeEngine &engine, const SaidaDanfe &saida)
{
    receipt::ImpressaoDanfe impressao;
    impressao.cancelado = saida.cancelada;
    impressao.cancelamento = receipt::cancelamentoDoXml(saida.procEventoCancelamento);
    // A true result means the receipt was handled here, and neither saida.impressora nor
    // saida.imprimir is used. With no settings file the attempt is skipped.
    if (!saida.configuracaoLocal.isEmpty()
        && receipt::imprimirDanfeEscPos(saida.configuracaoLocal, &engine, nullptr, impressao))
        return;
    receipt::TDANFCeReport danfe = componente(engine, saida);
    if (!saida.cancelada) {
        danfe.ImprimirDANFE();
        return;
    }
    danfe.NFeCancelada = true;
    danfe.Cancelamento = impressao.cancelamento;
    danfe.ImprimirDANFECancelado();
}

QString gravaDanfePdf(fiscal::NFeEngine &engine, const SaidaDanfe &saida)
{
    receipt::TDANFCeReport danfe = componente(engine, saida);
    danfe.ViaConsumidor = true;  // the copy the customer keeps, as the finalisation writes it
    danfe.ImprimirDANFEPDF();
    // Read after ImprimirDANFEPDF(), which writes the file this path names.
    return danfe.ArquivoPDF();
}

QByteArray danfePdf(fiscal::NFeEngine &engine, const SaidaDanfe &saida)
{
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    receipt::TDANFCeReport danfe = componente(engine, saida);
    danfe.ViaConsumidor = true;
    danfe.ImprimirDANFEPDF(pdf);
    // The returned QByteArray shares or copies the bytes, so it outlives the local buffer.
    return pdf.data();
}

} // namespace tkavlo::history
