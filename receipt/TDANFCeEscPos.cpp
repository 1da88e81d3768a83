/*
 * Composes the receipt as tagged text and sends it to the thermal printer. The print methods
 * resolve the document, Texto lays it out in the printer's columns, and Enviar opens the port,
 * prints the copies and closes it. imprimirDanfeEscPos wires all this from the ini file.
 */
#include "TDANFCeEscPos.h"

#include "ConfiguracaoDanfePos.h"
#include "DanfeColunas.h"
#include "DocumentoDanfe.h"
#include "LayoutsDanfe.h"

namespace tkavlo::receipt {

QString TDANFCeEscPos::Texto(const fiscal::NFe &nfe, Layout layout, bool resumido) const
{
    const EnderecosDanfe e = enderecosDanfe(nfe, engine_);
    const DadosDanfe dados{nfe, e.qrCode, e.urlChave, resumido || !ImprimeItens};
    // The column counts come from PosPrinter, so its configuration has to be applied before any
    // text is composed.
    DanfeColunas saida(*this, {PosPrinter.ColunasFonteNormal, PosPrinter.ColunasFonteCondensada(),
                               PosPrinter.ColunasFonteExpandida()});
    if (layout == Layout::Venda)
        montarVenda(dados, *this, saida);
    else
        montarCancelamento(dados, *this, saida);
    return QStringLiteral("</zera>") + saida.resultado() + QStringLiteral("\n</corte>");
}

QString TDANFCeEscPos::TextoDANFE(const fiscal::NFe &nfe, bool resumido) const
{
    return Texto(nfe, Layout::Venda, resumido);
}

QString TDANFCeEscPos::TextoDANFECancelado(const fiscal::NFe &nfe) const
{
    return Texto(nfe, Layout::Cancelamento, false);
}

void TDANFCeEscPos::Enviar(const QString &texto)
{
    // The port is held only while printing, so the TEF console can share the printer.
    PosPrinter.Ativar();
    // Both ways out release the port, and the rethrow hands the caller the original exception.
    // Ativar stays outside the try, so a port that failed to open is not closed here.
    try {
        // Zero or negative NumCopias still prints one copy.
        for (int copia = 0; copia < std::max(1, NumCopias); ++copia)
            PosPrinter.Imprimir(texto);
    } catch (...) {
        PosPrinter.Desativar();
        throw;
    }
    PosPrinter.Desativar();
}

void TDANFCeEscPos::ImprimirDANFE(const fiscal::NFe *nfe)
{
    // The text is complete before Enviar runs, so an error while composing it never opens the
    // port.
    Enviar(TextoDANFE(documentoDanfe(nfe, engine_)));
}

void TDANFCeEscPos::ImprimirDANFEResumido(const fiscal::NFe *nfe)
{
    Enviar(TextoDANFE(documentoDanfe(nfe, engine_), true));
}

void TDANFCeEscPos::ImprimirDANFECancelado(const fiscal::NFe *nfe)
{
    Enviar(TextoDANFECancelado(documentoDanfe(nfe, engine_)));
}

bool imprimirDanfeEscPos(const QString &arquivoIni, fiscal::NFeEngine *engine, const fiscal::NFe *nfe,
                         const ImpressaoDanfe &impressao)
{
    const ConfiguracaoDanfePos cfg = ConfiguracaoDanfePos::ler(arquivoIni);
    if (!cfg.ativa())
        return false;
    TDANFCeEscPos danfe;
    cfg.aplicar(danfe.PosPrinter);
    // The document and its addresses are looked up through the engine, so it must be set before
    // printing.
    danfe.SetNFeEngine(engine);
    danfe.ViaConsumidor = impressao.viaConsumidor;
    danfe.NFeCancelada = impressao.cancelado;
    danfe.Cancelamento = impressao.cancelamento;
    if (impressao.cancelado)
        danfe.ImprimirDANFECancelado(nfe);
    else
        danfe.ImprimirDANFE(nfe);
    return true;
}

} // namespace tkavlo::receipt
