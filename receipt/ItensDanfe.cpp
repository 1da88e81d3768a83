/*
 * Prints the item division: a legend row, then each item of the document in its stored order, then
 * a small gap. The settings choose between one fitted row per item and a description followed by a
 * quantity row, and whether discount and addition rows follow. Widths are measured through the
 * output itself, so the same code serves outputs with different units.
 */
#include "ItensDanfe.h"

#include "BlocosDanfe.h"
#include "DanfeFormatos.h"
#include "LinhaAjustada.h"

namespace tkavlo::receipt {
namespace {

using fiscal::Decimal4;
using reports::FontStyle;

// A control character that XML 1.0 text cannot contain, so putting the description in its place
// does not touch item data read from XML.
const QString kMarcador = QStringLiteral("\x01");

class Itens {
public:
    Itens(const fiscal::NFe &n, const DANFCeSettings &cfg, DanfeSaida &b) : n_(n), cfg_(cfg), b_(b) {}

    void montar()
    {
        const FontStyle f = b_.fonteItem();
        // Each | becomes a run of blanks, which stretches the legend over the whole band.
        b_.texto(espalharLinha(QStringLiteral("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total"), f, b_.largura(), b_.medida()),
                 f);
        for (const fiscal::Det &det : n_.det)
            item(det);
        b_.espaco(b_.px(2));
    }

private:
    QString codigo(const fiscal::Prod &p) const
    {
        const QString gtin = qs(p.cEAN);
        // The literal "SEM GTIN" counts as no barcode, and the item then falls back to its own
        // code.
        if (cfg_.ImprimeCodigoEan && !gtin.isEmpty() && gtin != u"SEM GTIN")
            return gtin;
        return qs(p.cProd);
    }

    Decimal4 descontoItem(const fiscal::Det &det) const
    {
        Decimal4 desc = det.prod.vDesc;
        // The relieved ICMS joins the discount here under the same setting that adds it to the
        // totals of the sale, which keeps the item rows and the totals row consistent.
        if (cfg_.ExibeICMSDesoneradoComoDesconto)
            desc += det.imposto.icms.vICMSDeson;
        return desc;
    }

    void item(const fiscal::Det &det)
    {
        const fiscal::Prod &p = det.prod;
        const FontStyle f = b_.fonteItem();
        // An item without a positive number takes its position: the third element gives 3. The
        // pointer subtraction needs det to be an element of n_.det itself, so passing a copy would
        // break it.
        const QString numero = zeros(det.prod.nItem > 0 ? det.prod.nItem : (&det - n_.det.data()) + 1, 3);
        const QString qtd = formatarQuantidade(p.qCom, cfg_.CasasDecimais);
        const QString un = qs(p.uCom);
        const QString vUnit = formatarValorUnitario(p.vUnCom, cfg_.CasasDecimais);
        const QString total = formatarValor(p.vProd);
        // ajustarDescricao returns a line that has just reached the width it was given, so 40 px
        // are held back to keep it inside the band.
        const double larguraAjuste = b_.largura() - b_.px(40);
        if (cfg_.ImprimeEmUmaLinha()) {
            const QString modelo = numero + u' ' + codigo(p) + u' ' + kMarcador + u' ' + qtd + u' ' + un
                                   + QStringLiteral(" X ") + vUnit + u' ' + total;
            b_.texto(ajustarDescricao(modelo, kMarcador, qs(p.xProd), f, larguraAjuste, b_.medida()), f);
        } else {
            // With two-row printing the description is cut or padded to a single row. Otherwise it
            // is printed whole and may wrap, with the additional information below it when so
            // configured.
            if (cfg_.ImprimeEmDuasLinhas()) {
                const QString modelo = numero + u' ' + codigo(p) + u' ' + kMarcador;
                b_.texto(ajustarDescricao(modelo, kMarcador, qs(p.xProd), f, larguraAjuste, b_.medida()), f);
            } else {
                QString linha = numero + u' ' + codigo(p) + u' ' + qs(p.xProd);
                if (cfg_.ExibeInforAdicProduto == InforAdicProduto::NaDescricao && !qs(det.infAdProd).isEmpty())
                    linha += u'\n' + quebrarLinhas(qs(det.infAdProd));
                b_.texto(linha, f);
            }
            // Spread over the band less 10 px and less the room of the item total beside it.
            const double larguraSegunda = b_.largura() - b_.px(10) - b_.medir(f, total);
            // The three marks share the free blanks: before the quantity, between quantity and
            // unit, and after the unit price.
            const QString segunda = espalharLinha(QStringLiteral("| ") + qtd + u'|' + un + QStringLiteral(" X ") + vUnit
                                                      + u'|',
                                                  f, larguraSegunda, b_.medida());
            // Wrapping is off because the blanks spread into the caption are its layout.
            b_.par(segunda, total, f, false);
        }
        if (cfg_.ImprimeDescAcrescItem)
            ajustesItem(det);
    }

    // The net value appears once, after the last adjustment. With a product of 100, discount 10,
    // freight 5 and additions 2, the first two rows carry no net value and the additions row is
    // followed by 97; without the additions, 95 follows the freight.
    void ajustesItem(const fiscal::Det &det)
    {
        const fiscal::Prod &p = det.prod;
        const FontStyle f = b_.fonteItem();
        const Decimal4 desc = descontoItem(det);
        const Decimal4 acrescimo = p.vSeg + p.vOutro;
        if (desc > Decimal4()) {
            b_.par(QStringLiteral("Desconto"), u'-' + formatarValor(desc), f);
            if (p.vFrete.Zero() && acrescimo.Zero())
                b_.par(QStringLiteral("Valor Líquido"), formatarValor(p.vProd - desc), f);
        }
        if (p.vFrete > Decimal4()) {
            b_.par(QStringLiteral("Frete"), u'+' + formatarValor(p.vFrete), f);
            if (acrescimo.Zero())
                b_.par(QStringLiteral("Valor Líquido"), formatarValor(p.vProd - desc + p.vFrete), f);
        }
        if (acrescimo > Decimal4()) {
            b_.par(QStringLiteral("Acréscimo"), u'+' + formatarValor(acrescimo), f);
            b_.par(QStringLiteral("Valor Líquido"), formatarValor(p.vProd - desc + p.vFrete + acrescimo), f);
        }
    }

    const fiscal::NFe &n_;
    const DANFCeSettings &cfg_;
    DanfeSaida &b_;
};

} // namespace

void montarItens(const fiscal::NFe &n, const DANFCeSettings &cfg, DanfeSaida &b) { Itens(n, cfg, b).montar(); }

} // namespace tkavlo::receipt
