// The DANFE NFC-e of a sale, in printing order.
#include "BlocosDanfe.h"
#include "DanfeBuilder.h"
#include "DanfeFormatos.h"
#include "ItensDanfe.h"
#include "LayoutsDanfe.h"
#include "LinhaAjustada.h"

#include <QColor>

namespace tkavlo::receipt {
namespace {

using fiscal::Decimal4;
using reports::FontStyle;
using reports::HAlign;

// Lives for one montar() call and owns none of its data, so the document, settings and output must
// outlive it. The methods that return text print nothing, which lets the stacked and the
// side-by-side arrangements draw on the same lines. The methods that print share only b_, so their
// call order is the order on paper.
class Venda {
public:
    Venda(const DadosDanfe &d, const DANFCeSettings &cfg, DanfeSaida &saida)
        : d_(d), n_(d.nfe), cfg_(cfg), b_(saida)
    {
    }

    void montar()
    {
        emitente();
        b_.centro(QStringLiteral("DANFE NFC-e – Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica"),
                  b_.fonte(6, true));
        avisoAmbiente();
        if (!d_.resumido)
            montarItens(n_, cfg_, b_);
        totais();
        pagamentos();
        consulta();
        // Beside the QR code, the consumer, number, protocol and fiscal notices become a single
        // text block. Otherwise they are centred rows, and the code comes after them. The QR
        // content is the same either way.
        if (cfg_.ImprimeQRCodeLateral) {
            lateral();
        } else {
            consumidor();
            mensagemFiscal();
            b_.qrCode(d_.qrCode, b_.px(137));
        }
        rodape();
    }

private:
    bool homologacao() const { return n_.ide.tpAmb == fiscal::TpAmb::taHomologacao; }
    // The receipt:: prefix is needed: inside the class the bare name finds this member, which
    // takes no argument, and not the free function.
    bool contingenciaPendente() const { return receipt::contingenciaPendente(n_); }
    FontStyle normal() const { return b_.fonte(7); }
    FontStyle negrito() const { return b_.fonte(7, true); }

    // The header has two shapes: logo with all the issuer text at its side, or centred rows below
    // an optional logo. A logo that cannot be loaded leaves a null image, and the text rows are
    // printed alone.
    void emitente()
    {
        QStringList linhas;
        if (cfg_.ImprimeNomeFantasia && !qs(n_.emit.xFant).isEmpty())
            linhas << qs(n_.emit.xFant);
        const QString cnpj = QStringLiteral("CNPJ: ") + formatarCpfCnpj(qs(n_.emit.CNPJCPF)) + u' ' + qs(n_.emit.xNome);
        const QString endereco = linhaEnderecoEmitente(n_.emit);
        const QImage logo = carregarLogo(cfg_.Logo);
        const double logoW = b_.px(cfg_.TamanhoLogoWidth), logoH = b_.px(cfg_.TamanhoLogoHeight);
        if (!logo.isNull() && cfg_.ImprimeLogoLateral) {
            QStringList texto;
            if (cfg_.ImprimeNomeFantasia && !qs(n_.emit.xFant).isEmpty())
                texto << qs(n_.emit.xFant);
            texto << cnpj << endereco;
            b_.lateralImagem(logo, logoW, logoH, texto.join(u'\n'), normal(), HAlign::Left);
            // The side block already holds the name, CNPJ and address; going on would print them
            // twice.
            return;
        }
        if (!logo.isNull()) {
            const bool natural = cfg_.ExpandeLogoMarca;
            // The natural height comes from the image's pixels at 96 per inch and is capped at the
            // band width: 192 px gives 50.8, and 384 px would give 101.6 but becomes 72 on a band
            // 72 wide. Without expansion the configured size is used.
            const double altura = natural ? std::min(logo.height() * 25.4 / 96.0, b_.largura()) : logoH;
            b_.imagem(logo, natural ? b_.largura() : logoW, altura, natural);
        }
        if (cfg_.ImprimeNomeFantasia && !qs(n_.emit.xFant).isEmpty())
            b_.centro(qs(n_.emit.xFant), b_.fonte(9, true));
        b_.centro(cnpj, normal());
        b_.centro(endereco, normal());
    }

    void avisoAmbiente()
    {
        // The two notices are independent, and a test document issued offline shows both.
        if (homologacao()) {
            b_.centro(QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO"), negrito());
            b_.centro(QStringLiteral("SEM VALOR FISCAL"), negrito());
        }
        if (contingenciaPendente()) {
            b_.centro(QStringLiteral("EMITIDA EM CONTINGÊNCIA"), negrito());
            b_.centro(QStringLiteral("Pendente de Autorização"), negrito());
        }
    }

    // The amounts are the totals the document declares; no sum is made over the items.
    void totais()
    {
        const fiscal::ICMSTot &t = n_.total.icmsTot;
        // Counts item entries, not units sold: one item with quantity 5 counts as 1.
        b_.par(QStringLiteral("QTD. TOTAL DE ITENS"), zeros(static_cast<qint64>(n_.det.size()), 3), normal());
        b_.par(QStringLiteral("VALOR TOTAL R$"), formatarValor(t.vProd), negrito());
        Decimal4 desc = t.vDesc;
        // Must follow the same setting as the item discount, or the rows of the items would
        // disagree with this total.
        if (cfg_.ExibeICMSDesoneradoComoDesconto)
            desc += t.vICMSDeson;
        const Decimal4 acrescimos = t.vSeg + t.vOutro;
        if (desc > Decimal4())
            b_.par(QStringLiteral("Descontos R$"), u'-' + formatarValor(desc), normal());
        if (t.vFrete > Decimal4())
            b_.par(QStringLiteral("Frete R$"), u'+' + formatarValor(t.vFrete), normal());
        if (acrescimos > Decimal4())
            b_.par(QStringLiteral("Acréscimos R$"), u'+' + formatarValor(acrescimos), normal());
        // The payable amount appears only when some adjustment was printed, as it otherwise adds
        // nothing to the total above. It is the declared vNF: with products of 100, discount 10
        // and freight 5, a consistent document carries 95 there.
        if (desc > Decimal4() || t.vFrete > Decimal4() || acrescimos > Decimal4())
            b_.par(QStringLiteral("VALOR A PAGAR R$"), formatarValor(t.vNF), negrito());
    }

    QString descricaoPagamento(const fiscal::DetPag &p) const
    {
        const QString tipo = textoFormaPagamento(qs(p.tPag), qs(p.xPag));
        QString texto = tipo;
        // The brand leaves a blank behind it, and the authorisation adds its own only when none is
        // there. Type T, brand B and authorisation 123 give "T B - Aut: 123"; without the brand
        // the result is "T - Aut: 123".
        if (cfg_.DescricaoPagamentos.bandeira && !textoBandeira(qs(p.tBand)).isEmpty())
            texto += u' ' + textoBandeira(qs(p.tBand)) + u' ';
        if (cfg_.DescricaoPagamentos.autorizacao && !qs(p.cAut).isEmpty())
            texto += (texto.endsWith(u' ') ? QString() : QStringLiteral(" ")) + QStringLiteral("- Aut: ") + qs(p.cAut);
        // The outer trim removes the blank left by a brand with no authorisation after it.
        return texto.trimmed().isEmpty() ? tipo : texto.trimmed();
    }

    void pagamentos()
    {
        b_.par(QStringLiteral("FORMA DE PAGAMENTO"), QStringLiteral("Valor Pago"), negrito());
        for (const fiscal::DetPag &p : n_.pag.detPag)
            b_.par(descricaoPagamento(p), formatarValor(p.vPag), normal());
        // The change declared in the document wins; the configured value is used only when the
        // document has zero.
        const Decimal4 troco = n_.pag.vTroco.Zero() ? Decimal4(cfg_.vTroco) : n_.pag.vTroco;
        if (troco > Decimal4())
            b_.par(QStringLiteral("Troco R$"), formatarValor(troco), normal());
    }

    void consulta()
    {
        b_.centro(QStringLiteral("Consulte pela Chave de Acesso em"), negrito());
        FontStyle url = normal();
        // The address may shrink to 5/7 of its normal size, so 7 points can go down to 5. If it is
        // still too wide at that size, centro wraps it.
        url.pointSize = tamanhoQueCabe(d_.urlChave, url, b_.largura(), 5 * url.pointSize / 7, b_.medida());
        b_.centro(d_.urlChave, url);
        // Only a normal issue without an answer loses its key to the notice. A document issued in
        // contingency prints the key even before it is authorised, since the consumer needs it to
        // consult the document later.
        if (n_.ide.tpEmis == fiscal::TpEmis::teNormal && n_.procNFe.cStat == 0) {
            FontStyle vermelho = negrito();
            vermelho.color = Qt::red;
            b_.centro(QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ"), vermelho);
        } else {
            // Like the address, the key keeps to one line when a smaller font lets it.
            const QString chave = formatarChave(chaveAcesso(n_));
            FontStyle f = normal();
            f.pointSize = tamanhoQueCabe(chave, f, b_.largura(), 5 * f.pointSize / 7, b_.medida());
            b_.centro(chave, f);
        }
    }

    // The identification is always the first line; name and address follow only when they exist.
    // An address can appear without an identified consumer.
    QStringList linhasConsumidor() const
    {
        QStringList l{identificacaoConsumidor(n_.dest)};
        if (consumidorIdentificado(n_.dest) && !qs(n_.dest.xNome).isEmpty())
            l << qs(n_.dest.xNome);
        if (!enderecoConsumidor(n_.dest).isEmpty())
            l << enderecoConsumidor(n_.dest);
        return l;
    }

    QString via() const
    {
        return viaDanfe(cfg_);
    }

    QStringList linhasProtocolo() const
    {
        QStringList l;
        // Callers append or loop over the result, so the empty list simply adds no rows.
        if (!temProtocolo(n_))
            return l;
        l << QStringLiteral("Protocolo de Autorização: ") + qs(n_.procNFe.nProt);
        // The protocol may come without a receipt time, and then only its number is shown.
        if (!n_.procNFe.dhRecbto.Vazia())
            l << QStringLiteral("Data de Autorização ") + formatarDataHora(noFusoDoEmitente(n_.procNFe.dhRecbto, n_.emit));
        return l;
    }

    QString numeroNfce() const { return QStringLiteral("NFC-e nº ") + zeros(n_.ide.nNF, 9); }
    QString serie() const { return QStringLiteral("Série ") + zeros(n_.ide.serie, 3); }
    QString emissao() const { return formatarDataHora(noFusoDoEmitente(n_.ide.dEmi, n_.emit)); }

    void consumidor()
    {
        for (const QString &l : linhasConsumidor())
            b_.centro(l, l.startsWith(u"CONSUMIDOR") ? negrito() : normal());
        QString numero = numeroNfce() + u' ' + serie() + u' ' + emissao();
        // The copy is named only while there is no protocol; an authorised document does not show
        // it.
        if (!temProtocolo(n_))
            numero += u' ' + via();
        b_.centro(numero, negrito());
        for (const QString &l : linhasProtocolo())
            b_.centro(l, l.startsWith(u"Protocolo") ? negrito() : normal());
    }

    // The authority's message is added in any environment, not only in the test one.
    QStringList blocoHomologacao() const
    {
        QStringList l;
        if (homologacao())
            l << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO") << QStringLiteral("SEM VALOR FISCAL");
        if (!qs(n_.procNFe.xMsg).isEmpty())
            l << qs(n_.procNFe.xMsg);
        return l;
    }

    QStringList blocoContingencia() const
    {
        if (!contingenciaPendente())
            return {};
        return {QStringLiteral("EMITIDA EM CONTINGÊNCIA"), QStringLiteral("Pendente de Autorização")};
    }

    void mensagemFiscal()
    {
        // Joining an empty list gives an empty text, and centro prints nothing for it, so no
        // condition is needed here.
        b_.centro(blocoHomologacao().join(u'\n'), negrito());
        b_.centro(blocoContingencia().join(u'\n'), negrito());
        if (cfg_.NFeCancelada)
            b_.centro(QStringLiteral("NFC-e CANCELADA"), b_.fonte(9, true));
    }

    // The whole block goes out in a single normal font, so the bold rows of the stacked
    // arrangement lose their emphasis here. Number, series and issue time get a line each, because
    // the room beside the code is narrow.
    void lateral()
    {
        const double lado = b_.px(137);
        QStringList linhas = linhasConsumidor();
        linhas << numeroNfce() << serie() << emissao();
        if (!temProtocolo(n_))
            linhas << via();
        linhas << linhasProtocolo() << blocoHomologacao() << blocoContingencia();
        if (cfg_.NFeCancelada)
            linhas << QStringLiteral("NFC-e CANCELADA");
        b_.lateralQrCode(d_.qrCode, lado, linhas.join(u'\n'), normal(), HAlign::Left);
    }

    // The split amounts come from the settings, the single total from the document. With split
    // printing and a sum of zero there is no fall back to the document's total: the result is
    // empty and rodape prints no row. Federal 3, state 2 and municipal 1 give a total of 6.
    QString linhaTributos() const
    {
        const double soma = cfg_.vTribFed + cfg_.vTribEst + cfg_.vTribMun;
        if (cfg_.ImprimeTributos == ImprimeTributos::Separadamente && soma > 0) {
            return QStringLiteral("Tributos Incidentes (Lei Federal 12.741/2012) - Total R$ %1 Federal R$ %2 "
                                  "Estadual R$ %3 Municipal R$ %4")
                .arg(formatarValor(Decimal4(soma)), formatarValor(Decimal4(cfg_.vTribFed)),
                     formatarValor(Decimal4(cfg_.vTribEst)), formatarValor(Decimal4(cfg_.vTribMun)));
        }
        if (cfg_.ImprimeTributos == ImprimeTributos::Normal && n_.total.icmsTot.vTotTrib > Decimal4())
            return QStringLiteral("Tributos Totais Incidentes (Lei Federal 12.741/2012): R$ %1")
                .arg(formatarValor(n_.total.icmsTot.vTotTrib));
        return QString();
    }

    void rodape()
    {
        b_.centro(linhaTributos(), normal());
        QStringList obs;
        // The setting governs only the contributor's fields; the complementary information below
        // is printed whenever it exists.
        if (cfg_.ImprimeInfContr)
            for (const fiscal::ObsCampo &o : n_.infAdic.obsCont)
                obs << quebrarLinhas(qs(o.xCampo) + QStringLiteral(": ") + qs(o.xTexto));
        if (!qs(n_.infAdic.infCpl).isEmpty())
            obs << quebrarLinhas(qs(n_.infAdic.infCpl));
        // Notes are joined into one left-aligned text, and nothing is printed when there are none.
        b_.texto(obs.join(u'\n'), normal());
        FontStyle sistema = b_.fonte(6, true);
        sistema.italic = true;
        // rotulo keeps the trailing blanks that hold this text off the right edge.
        b_.rotulo(cfg_.Sistema.isEmpty() ? QStringLiteral("Sistema NFC-e  ") : cfg_.Sistema + QString(8, u' '), sistema,
                  HAlign::Right);
        b_.espaco(b_.px(cfg_.EspacoFinal));
    }

    const DadosDanfe &d_;
    // Alias of d_.nfe, kept for shorter access.
    const fiscal::NFe &n_;
    const DANFCeSettings &cfg_;
    DanfeSaida &b_;
};

} // namespace

void montarVenda(const DadosDanfe &dados, const DANFCeSettings &cfg, DanfeSaida &saida)
{
    Venda(dados, cfg, saida).montar();
}

reports::ReportTemplate layoutVenda(const DadosDanfe &dados, const DANFCeSettings &cfg, reports::TextMetrics &metrics)
{
    // The builder collects the rows as an output, so the template is taken from it only after
    // montarVenda has finished.
    DanfeBuilder b(cfg, metrics);
    montarVenda(dados, cfg, b);
    return b.resultado(QStringLiteral("DANFCe"));
}

} // namespace tkavlo::receipt
