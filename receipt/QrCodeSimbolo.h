#pragma once
#include <QList>
#include <QRectF>
#include <QString>

namespace tkavlo::receipt {

// The QR code of a text: byte mode over its UTF-8 bytes (no byte-order mark), error
// correction level L, a quiet zone of one module. `modulos` is the symbol's side in
// modules without the quiet zone; `escuros(r, c)` tells a dark module.
class QrCodeSimbolo {
public:
    explicit QrCodeSimbolo(const QString &conteudo);  // throws ReportError when it cannot be encoded
    int modulos() const { return modulos_; }
    bool escuro(int linha, int coluna) const { return dados_[linha * modulos_ + coluna]; }

    // Dark modules as filled rectangles (runs of a row merged), scaled with proportions kept
    // and centred in a box of the given size, quiet zone included; millimetres.
    QList<QRectF> quadrados(double larguraMm, double alturaMm) const;

private:
    int modulos_ = 0;
    QList<bool> dados_;
};

} // namespace tkavlo::receipt
