#pragma once
// Stacks the rows of a DANFE NFC-e as bands of a continuous-paper report template.
#include "DANFCeSettings.h"

#include "reports/ReportTemplate.h"
#include "reports/TextMetrics.h"

#include <QImage>

namespace tkavlo::receipt {

class DanfeBuilder {
public:
    DanfeBuilder(const DANFCeSettings &cfg, reports::TextMetrics &metrics);

    double px(double pixels) const { return pixels * escala_ * 25.4 / 96.0; }  // pixels -> mm
    double largura() const { return largura_; }                                 // band width, mm
    reports::FontStyle fonte(double pontos = 7, bool negrito = false) const;
    reports::FontStyle fonteItem() const;
    reports::TextMetrics &metrics() { return metrics_; }

    // One wrapping row of text (hidden when empty).
    void texto(const QString &texto, const reports::FontStyle &f, reports::HAlign a = reports::HAlign::Left);
    // One row of text that never wraps (keeps leading and trailing blanks).
    void rotulo(const QString &texto, const reports::FontStyle &f, reports::HAlign a);
    void centro(const QString &t, const reports::FontStyle &f) { texto(t, f, reports::HAlign::Center); }
    // Caption on the left, value right-aligned on the same row.
    // `quebrar` false keeps the caption on one row as written (spread lines).
    void par(const QString &esquerda, const QString &direita, const reports::FontStyle &f, bool quebrar = true);
    void espaco(double mm);
    void imagem(const QImage &img, double larguraMm, double alturaMm, bool naturalSize);
    // Image (or QR squares) on the left, text lines on the right; the band is as tall as the
    // larger of the two.
    void lateral(const reports::ReportElement &esquerda, double larguraEsquerda, const QString &texto,
                 const reports::FontStyle &f, reports::HAlign a);
    void qrCode(const QString &conteudo, double alturaMm);

    reports::ReportTemplate resultado(const QString &nome) const;

private:
    reports::ReportBand &banda(double altura);
    const DANFCeSettings &cfg_;
    reports::TextMetrics &metrics_;
    reports::ReportTemplate t_;
    double escala_;
    double largura_;
};

} // namespace tkavlo::receipt
