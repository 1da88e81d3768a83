/*
 * Implements the DanfeSaida row calls for a report, measuring in millimetres where a text printer
 * would measure in columns. The layout code asks px(), largura() and medir() for sizes, then calls
 * the row methods from top to bottom. All of them share one template and one scale, both set up in
 * the constructor.
 */
#pragma once
// Stacks the rows of a DANFE NFC-e as bands of a continuous-paper report template.
#include "DANFCeSettings.h"
#include "DanfeSaida.h"

#include "reports/ReportTemplate.h"
#include "reports/TextMetrics.h"

#include <QImage>

namespace tkavlo::receipt {

// Unit: millimetres.
class DanfeBuilder : public DanfeSaida {
public:
    // Keeps references to both arguments, so they must outlive the builder.
    DanfeBuilder(const DANFCeSettings &cfg, reports::TextMetrics &metrics);

    // At scale 1, the default logo width of 77 pixels becomes about 20.4 mm.
    double px(double pixels) const override { return pixels * escala_ * 25.4 / 96.0; }
    double largura() const override { return largura_; }
    reports::FontStyle fonte(double pontos = 7, bool negrito = false) const override;
    reports::FontStyle fonteItem() const override;
    double medir(const reports::FontStyle &f, const QString &texto) override { return metrics_.width(f, texto); }

    void texto(const QString &texto, const reports::FontStyle &f,
               reports::HAlign a = reports::HAlign::Left) override;
    void rotulo(const QString &texto, const reports::FontStyle &f, reports::HAlign a) override;
    void par(const QString &esquerda, const QString &direita, const reports::FontStyle &f,
             bool quebrar = true) override;
    void espaco(double mm) override;
    void imagem(const QImage &img, double larguraMm, double alturaMm, bool naturalSize) override;
    // The band is as tall as the larger of the image and the text.
    void lateralImagem(const QImage &img, double larguraMm, double alturaMm, const QString &texto,
                       const reports::FontStyle &f, reports::HAlign a) override;
    void lateralQrCode(const QString &conteudo, double lado, const QString &texto, const reports::FontStyle &f,
                       reports::HAlign a) override;
    void qrCode(const QString &conteudo, double alturaMm) override;

    // Leaves the builder's own template unnamed and unchanged.
    reports::ReportTemplate resultado(const QString &nome) const;

private:
    // Appends a new band to t_ and returns it for the caller to fill.
    reports::ReportBand &banda(double altura);
    void lateral(const reports::ReportElement &esquerda, double larguraEsquerda, const QString &texto,
                 const reports::FontStyle &f, reports::HAlign a);
    const DANFCeSettings &cfg_;
    reports::TextMetrics &metrics_;
    reports::ReportTemplate t_;
    // NovaEscala over 96, or 1 when the scale is not altered.
    double escala_;
    // Printable width in millimetres, at least 20.
    double largura_;
};

} // namespace tkavlo::receipt
