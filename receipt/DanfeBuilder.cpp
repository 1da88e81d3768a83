/*
 * Turns rows of text, pictures and QR codes into bands of one report template. The constructor
 * fixes the paper, the margins and the usable width; after that a row method appends a band to t_,
 * so the order of the calls is the order on paper. Widths and heights are taken in millimetres,
 * and callers convert pixel settings with px(). resultado() hands out a named copy of what has
 * been stacked so far.
 */
#include "DanfeBuilder.h"

#include "QrCodeSimbolo.h"

#include <cmath>

namespace tkavlo::receipt {

using reports::BandKind;
using reports::FontStyle;
using reports::HAlign;
using E = reports::ReportElement;

// A NovaEscala of 120 gives a factor of 1.25, applied to pixels and font sizes alike; zero or a
// negative value leaves the factor at 1. With the default 302 pixels the paper comes to 79.9 mm,
// rounded to 80.
DanfeBuilder::DanfeBuilder(const DANFCeSettings &cfg, reports::TextMetrics &metrics)
    : cfg_(cfg), metrics_(metrics),
      escala_(cfg.AlterarEscalaPadrao && cfg.NovaEscala > 0 ? cfg.NovaEscala / 96.0 : 1.0)
{
    // Paper width: the report width in pixels over the pixels per millimetre, rounded.
    const double papel = std::round(cfg.LarguraBobina * escala_ / (96.0 / 25.4));
    t_.pageSize = QSizeF(papel, 0);  // continuous: no page breaks, as tall as the receipt
    t_.marginTop = cfg.MargemSuperior;
    t_.marginBottom = cfg.MargemInferior;
    t_.marginLeft = cfg.MargemEsquerda;
    t_.marginRight = cfg.MargemDireita;
    // The floor of 20 mm keeps the widths computed from largura_ positive when the margins take up
    // nearly the whole paper.
    largura_ = std::max(20.0, t_.printableWidth());
}

FontStyle DanfeBuilder::fonte(double pontos, bool negrito) const
{
    FontStyle f{QStringLiteral("Arial"), pontos * escala_};
    f.bold = negrito;
    return f;
}

FontStyle DanfeBuilder::fonteItem() const
{
    FontStyle f = cfg_.FonteLinhaItem;
    f.pointSize *= escala_;
    return f;
}

reports::ReportBand &DanfeBuilder::banda(double altura) { return t_.addBand(BandKind::Title, altura); }

// Blank text adds no band, so an absent field leaves no gap. The band starts one line high and the
// memo holds text that may wrap.
void DanfeBuilder::texto(const QString &texto, const FontStyle &f, HAlign a)
{
    if (texto.trimmed().isEmpty())
        return;
    E e = E::memo(0, 0, largura_, texto).withFont(f);
    e.align = a;
    banda(metrics_.lineHeight(f)).add(e);
}

// Unlike texto(), a blank label still takes up its line.
void DanfeBuilder::rotulo(const QString &texto, const FontStyle &f, HAlign a)
{
    E e = E::label(0, 0, largura_, texto).withFont(f);
    e.align = a;
    banda(metrics_.lineHeight(f)).add(e);
}

// The right text gets its measured width plus 1 mm, but at most half the row, and the left text
// the rest less a 0.5 mm gap. On 70 mm, a right text of 15 mm takes 16, starting at 54, and the
// left one gets 53.5.
void DanfeBuilder::par(const QString &esquerda, const QString &direita, const FontStyle &f, bool quebrar)
{
    const double direitaLargura = std::min(largura_ / 2, metrics_.width(f, direita) + 1.0);
    reports::ReportBand &b = banda(metrics_.lineHeight(f));
    const double esquerdaLargura = largura_ - direitaLargura - 0.5;
    b.add((quebrar ? E::memo(0, 0, esquerdaLargura, esquerda) : E::label(0, 0, esquerdaLargura, esquerda)).withFont(f));
    b.add(E::label(0, largura_ - direitaLargura, direitaLargura, direita).withFont(f).alignRight());
}

void DanfeBuilder::espaco(double mm) { banda(mm); }

// At natural size the element spans the row and centres the picture inside it. Otherwise the
// element itself is narrowed and moved: 20 mm on a 70 mm row starts at 25.
void DanfeBuilder::imagem(const QImage &img, double larguraMm, double alturaMm, bool naturalSize)
{
    E e = E::picture(0, 0, largura_, alturaMm);
    e.image = img;
    e.stretch = !naturalSize;
    e.keepAspect = true;
    e.center = true;
    if (!naturalSize) {
        e.width = std::min(larguraMm, largura_);
        e.left = (largura_ - e.width) / 2;
    }
    banda(alturaMm).add(e);
}

// The text starts 1 mm after the left element and takes the remaining width.
void DanfeBuilder::lateral(const E &esquerda, double larguraEsquerda, const QString &texto, const FontStyle &f,
                           HAlign a)
{
    reports::ReportBand &b = banda(esquerda.height);
    b.add(esquerda);
    E linhas = E::memo(0, larguraEsquerda + 1.0, largura_ - larguraEsquerda - 1.0, texto).withFont(f);
    linhas.align = a;
    b.add(linhas);
}

void DanfeBuilder::lateralImagem(const QImage &img, double larguraMm, double alturaMm, const QString &texto,
                                 const FontStyle &f, HAlign a)
{
    E e = E::picture(0, 0, larguraMm, alturaMm);
    e.image = img;
    e.keepAspect = true;
    lateral(e, larguraMm, texto, f, a);
}

void DanfeBuilder::lateralQrCode(const QString &conteudo, double lado, const QString &texto, const FontStyle &f,
                                 HAlign a)
{
    QList<QRectF> quadrados;
    // Empty content draws no squares but keeps the box, so the text beside it stays in place.
    if (!conteudo.isEmpty())
        quadrados = QrCodeSimbolo(conteudo).quadrados(lado, lado);
    lateral(E::squaresBox(0, 0, lado, lado, quadrados), lado, texto, f, a);
}

void DanfeBuilder::qrCode(const QString &conteudo, double alturaMm)
{
    if (conteudo.isEmpty())
        return;
    const QrCodeSimbolo qr(conteudo);
    banda(alturaMm).add(E::squaresBox(0, 0, largura_, alturaMm, qr.quadrados(largura_, alturaMm)));
}

reports::ReportTemplate DanfeBuilder::resultado(const QString &nome) const
{
    // Roll paper has no page breaks: with or without FormularioContinuo the receipt is one
    // page exactly as tall as its content.
    reports::ReportTemplate t = t_;
    t.name = nome;
    return t;
}

} // namespace tkavlo::receipt
