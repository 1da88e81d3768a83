#pragma once
#include <QString>
#include <QtGlobal>

// Money of the card-payment console: a signed count of ten-thousandths, so that
// sums and differences of amounts are exact.
namespace tkavlo::tef {

using Dinheiro = qint64;

// × 10000, rounded to the nearest integer.
Dinheiro paraDinheiro(double valor);
double emDouble(Dinheiro valor);
// Two decimal places, an exact half going to the even neighbour (10,125 -> 10,12).
double arredonda2(double valor);
// Brazilian form with two decimals: 1.234,56 (and -16,50).
QString formatoBr(double valor);
inline QString formatoBr(Dinheiro valor) { return formatoBr(emDouble(valor)); }
// The digits of a typed text read as a whole number of cents; 0 when there are
// none or when they do not fit a 32-bit whole number.
double centavosDigitados(const QString &texto);

} // namespace tkavlo::tef
