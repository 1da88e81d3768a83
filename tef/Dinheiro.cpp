#include "Dinheiro.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace tkavlo::tef {

Dinheiro paraDinheiro(double valor) { return static_cast<Dinheiro>(std::llround(valor * 10000.0)); }

double emDouble(Dinheiro valor) { return static_cast<double>(valor) / 10000.0; }

double arredonda2(double valor)
{
    // The binary form of 10,125 is a hair below or above the half: settle the
    // noise at the sixth digit first, then break exact halves to even.
    const double centavos = std::round(valor * 100.0 * 1e6) / 1e6;
    return std::nearbyint(centavos) / 100.0; // default rounding mode: ties to even
}

QString formatoBr(double valor)
{
    static const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    QString s = br.toString(valor, 'f', 2);
    if (s == QStringLiteral("-0,00"))
        s = QStringLiteral("0,00");
    return s;
}

double centavosDigitados(const QString &texto)
{
    QString digitos;
    for (QChar c : texto)
        if (c.isDigit())
            digitos += c;
    bool ok = false;
    const int inteiro = digitos.toInt(&ok);
    return ok ? inteiro / 100.0 : 0.0;
}

} // namespace tkavlo::tef
