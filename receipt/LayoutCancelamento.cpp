// The DANFE NFC-e of a cancelled document, in printing order.
#include "BlocosDanfe.h"
#include "DanfeBuilder.h"
#include "DanfeFormatos.h"
#include "ItensDanfe.h"
#include "LayoutsDanfe.h"

#include "reports/BrazilianMasks.h"

namespace tkavlo::receipt {

// Writes straight down the page, so the order of statements is the order on paper. Optional texts
// are passed on without a check, because a centred row with empty text prints nothing.
void montarCancelamento(const DadosDanfe &d, const DANFCeSettings &cfg, DanfeSaida &b)
{
    const fiscal::NFe &n = d.nfe;
    const reports::FontStyle normal = b.fonte(7), negrito = b.fonte(7, true);

    b.centro(QStringLiteral("DANFE NFC-e - Documento Auxiliar"), negrito);
    b.centro(QStringLiteral("DOCUMENTO CANCELADO"), negrito);
    b.centro(QStringLiteral("da Nota Fiscal Eletrônica para Consumidor Final"), negrito);

    b.centro(qs(n.emit.xFant), negrito);
    b.centro(qs(n.emit.xNome), normal);
    // The registrations are added to the same row only when present, so no bare label is left
    // behind.
    QString ids = QStringLiteral("CNPJ:") + reports::alphanumericsOf(qs(n.emit.CNPJCPF));
    if (!qs(n.emit.IE).isEmpty())
        ids += QStringLiteral(" IE:") + qs(n.emit.IE);
    if (!qs(n.emit.IM).isEmpty())
        ids += QStringLiteral(" IM:") + qs(n.emit.IM);
    b.centro(ids, normal);
    b.centro(linhaEnderecoEmitente(n.emit, false), normal);  // the registration is on the line above

    if (!d.resumido)
        montarItens(n, cfg, b);
    b.centro(quebrarLinhas(qs(n.infAdic.infCpl)), normal);

    b.centro(QStringLiteral("CONSUMIDOR"), negrito);
    QString consumidor = identificacaoConsumidor(n.dest, QStringLiteral("ID"));
    // The name is added only for an identified consumer; otherwise the identification text stands
    // alone.
    if (consumidorIdentificado(n.dest) && !qs(n.dest.xNome).isEmpty())
        consumidor += u' ' + qs(n.dest.xNome);
    b.centro(consumidor, normal);
    b.centro(enderecoConsumidor(n.dest), normal);

    // The test environment notice takes precedence, so the two never appear together. The
    // contingency notice looks at the issue type alone and therefore stays after the authority has
    // authorised the document.
    if (n.ide.tpAmb == fiscal::TpAmb::taHomologacao)
        b.centro(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL"), negrito);
    else if (n.ide.tpEmis != fiscal::TpEmis::teNormal)
        b.centro(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), negrito);
    b.centro(QStringLiteral("Número ") + zeros(n.ide.nNF, 9) + QStringLiteral(" - Série ") + zeros(n.ide.serie, 3),
             negrito);
    b.centro(QStringLiteral("Emissão ") + formatarDataHora(noFusoDoEmitente(n.ide.dEmi, n.emit)) + QStringLiteral(" - ")
                 + viaDanfe(cfg),
             normal);
    b.centro(QStringLiteral("Consulte pela Chave de Acesso em ") + d.urlChave, normal);
    // Status 0 means no answer is recorded, and the notice then takes the place of the access key.
    // Unlike the sale layout, this does not look at the issue type.
    if (n.procNFe.cStat == 0) {
        // A copy is coloured so that the later bold rows keep their own colour.
        reports::FontStyle vermelho = negrito;
        vermelho.color = Qt::red;
        b.centro(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ"), vermelho);
    } else {
        b.centro(formatarChave(chaveAcesso(n)), normal);
    }
    // This row depends on the setting, whereas the heading at the top declares the cancellation in
    // every case.
    if (cfg.NFeCancelada)
        b.centro(QStringLiteral("NFC-e CANCELADA"), b.fonte(9, true));
    b.centro(qs(n.procNFe.xMsg), normal);

    b.centro(QStringLiteral("Consulta via leitor de QR Code"), negrito);
    // 137 px at 96 per inch is about 36.2 mm on an output that works in millimetres.
    b.qrCode(d.qrCode, b.px(137));
    b.centro(QStringLiteral("Protocolo de Autorização: ") + qs(n.procNFe.nProt) + u' '
                 + formatarDataHora(noFusoDoEmitente(n.procNFe.dhRecbto, n.emit)),
             normal);
    // Printed only when a cancellation protocol number is known; cancelamentoDoXml leaves it empty
    // for events that were not registered.
    if (!cfg.Cancelamento.vazio())
        b.centro(QStringLiteral("Protocolo de Cancelamento: ") + cfg.Cancelamento.nProt + u' '
                     + formatarDataHora(noFusoDoEmitente(cfg.Cancelamento.dhRegEvento, n.emit)),
                 negrito);
    reports::FontStyle sistema = b.fonte(6, true);
    sistema.italic = true;
    // The trailing blanks hold the text off the right edge, which is why rotulo is used: it keeps
    // them. A configured name gets eight, the default text carries two.
    b.rotulo(cfg.Sistema.isEmpty() ? QStringLiteral("Sistema NFC-e  ") : cfg.Sistema + QString(8, u' '), sistema,
             reports::HAlign::Right);
    b.espaco(b.px(cfg.EspacoFinal));
}

reports::ReportTemplate layoutCancelamento(const DadosDanfe &d, const DANFCeSettings &cfg,
                                           reports::TextMetrics &metrics)
{
    // The builder is the output that collects the rows, so resultado has to come after
    // montarCancelamento has written them.
    DanfeBuilder b(cfg, metrics);
    montarCancelamento(d, cfg, b);
    return b.resultado(QStringLiteral("DANFCe cancelado"));
}

} // namespace tkavlo::receipt
