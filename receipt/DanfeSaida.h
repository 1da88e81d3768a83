#pragma once
// Where the rows of a DANFE NFC-e go: the bands of a report (PDF, printer, preview) or the
// lines of a receipt printer. The layouts say what is printed and in which order; an output
// says how wide things are and how a row is drawn.
#include "reports/ReportTemplate.h"

#include <QImage>
#include <QString>

#include <functional>

namespace tkavlo::receipt {

// Width of a text in a font, in the output's own unit (millimetres, columns...).
using MedidaTexto = std::function<double(const reports::FontStyle &, const QString &)>;

class DanfeSaida {
public:
    virtual ~DanfeSaida() = default;

    virtual double px(double pixels) const = 0;  // layout pixels (96 per inch) -> output unit
    virtual double largura() const = 0;          // band width
    virtual reports::FontStyle fonte(double pontos = 7, bool negrito = false) const = 0;
    virtual reports::FontStyle fonteItem() const = 0;
    virtual double medir(const reports::FontStyle &f, const QString &texto) = 0;
    MedidaTexto medida()
    {
        return [this](const reports::FontStyle &f, const QString &t) { return medir(f, t); };
    }

    // One wrapping row of text (nothing when empty).
    virtual void texto(const QString &texto, const reports::FontStyle &f,
                       reports::HAlign a = reports::HAlign::Left) = 0;
    // One row of text that never wraps (keeps leading and trailing blanks).
    virtual void rotulo(const QString &texto, const reports::FontStyle &f, reports::HAlign a) = 0;
    void centro(const QString &t, const reports::FontStyle &f) { texto(t, f, reports::HAlign::Center); }
    // Caption on the left, value right-aligned on the same row.
    // `quebrar` false keeps the caption on one row as written (spread lines).
    virtual void par(const QString &esquerda, const QString &direita, const reports::FontStyle &f,
                     bool quebrar = true) = 0;
    virtual void espaco(double altura) = 0;
    virtual void imagem(const QImage &img, double larguraImg, double alturaImg, bool naturalSize) = 0;
    // An image, or the QR code of `conteudo`, on the left and text lines on the right.
    virtual void lateralImagem(const QImage &img, double larguraImg, double alturaImg, const QString &texto,
                               const reports::FontStyle &f, reports::HAlign a) = 0;
    virtual void lateralQrCode(const QString &conteudo, double lado, const QString &texto,
                               const reports::FontStyle &f, reports::HAlign a) = 0;
    // The QR code of `conteudo`, centred in a full-width box `altura` high (nothing when empty).
    virtual void qrCode(const QString &conteudo, double altura) = 0;
};

} // namespace tkavlo::receipt
