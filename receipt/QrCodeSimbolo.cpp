/*
 * Encodes a text with libqrencode and turns the dark modules into rectangles to paint. The
 * constructor fills the row-major grid once and quadrados only reads it, so one symbol can be
 * drawn at several sizes.
 */
#include "QrCodeSimbolo.h"

#include "reports/ReportError.h"

#include <qrencode.h>

#include <memory>

namespace tkavlo::receipt {

QrCodeSimbolo::QrCodeSimbolo(const QString &conteudo)
{
    const QByteArray bytes = conteudo.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                          0, QR_ECLEVEL_L),
        &QRcode_free);
    if (!code)
        throw reports::ReportError(QStringLiteral("Não foi possível gerar o QR Code da NFC-e."));
    modulos_ = code->width;
    dados_.resize(modulos_ * modulos_);
    // Bit 0 of a module byte is its colour; the higher bits tell its role in the symbol.
    for (int i = 0; i < modulos_ * modulos_; ++i)
        dados_[i] = (code->data[i] & 1) != 0;
}

QList<QRectF> QrCodeSimbolo::quadrados(double largura, double altura) const
{
    const int total = modulos_ + 2;  // quiet zone of one module on each side
    const double lado = std::min(largura, altura) / total;
    // For 29 modules in a 62 by 82 box, total is 31, lado 2, x0 2 and y0 12.
    const double x0 = (largura - lado * total) / 2 + lado;
    const double y0 = (altura - lado * total) / 2 + lado;
    QList<QRectF> out;
    for (int r = 0; r < modulos_; ++r) {
        int c = 0;
        while (c < modulos_) {
            if (!escuro(r, c)) {
                ++c;
                continue;
            }
            const int inicio = c;
            while (c < modulos_ && escuro(r, c))
                ++c;
            out.append(QRectF(x0 + inicio * lado, y0 + r * lado, (c - inicio) * lado, lado));
        }
    }
    return out;
}

} // namespace tkavlo::receipt
