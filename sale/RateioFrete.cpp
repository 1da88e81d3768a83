/*
 * Splits an amount over lines in two passes: a rounded share for each line, then one correction,
 * on a single line, for the cents that rounding gained or lost.
 */
#include "sale/RateioFrete.h"

#include "data/Funcoes.h"

#include <cmath>

namespace tkavlo::rateio {

namespace {
double money(long double v) { return double(RoundFin(2, v)); }
} // namespace

QList<double> rateiaFrete(const QList<double> &totaisDasLinhas, double frete)
{
    QList<double> partes(totaisDasLinhas.size(), 0.0);
    if (frete == 0 || partes.isEmpty())
        return partes;
    long double mercadorias = 0;
    for (double t : totaisDasLinhas)
        mercadorias += t;
    long double soma = 0;
    qsizetype maior = 0;
    if (mercadorias != 0) {
        for (qsizetype i = 0; i < totaisDasLinhas.size(); ++i) {
            const long double proporcao = std::llround(totaisDasLinhas[i] / mercadorias * 1000000.0L);
            partes[i] = money(frete * proporcao / 1000000.0L);
            soma += partes[i];
            if (partes[i] > partes[maior])
                maior = i;
        }
    }
    // Compared in whole cents: three times 3,33 in floating point is not 9,99 exactly.
    const long double sobra = std::llround((static_cast<long double>(frete) - soma) * 100.0L) / 100.0L;
    // Freight 10,00 over three equal lines gives 3,33 each; the 0,01 left makes the first 3,34.
    // The difference is negative when the shares were rounded up.
    if (sobra != 0)
        partes[maior] = money(partes[maior] + sobra);
    return partes;
}

} // namespace tkavlo::rateio
