#pragma once
#include <QList>

// The freight of an imported order spread over its lines as their other charges
// (DESPESAS_ACESSORIAS of the NFC-e items).
namespace tkavlo::rateio {

// Each line's share: its proportion of the order's goods (line total / sum of the line
// totals, which is the order total less its freight), fixed to six decimals, times the
// freight, rounded to cents; the first of the largest shares takes the cents left over, so
// the shares add up to the freight exactly. Lines worth nothing in all: the first takes it all.
QList<double> rateiaFrete(const QList<double> &totaisDasLinhas, double frete);

} // namespace tkavlo::rateio
