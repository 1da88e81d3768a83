/*
 * Formats numbers with a decimal comma and no thousands separator: 1234.5 becomes "1234,50" as a
 * value and "1234,500" as a quantity.
 */
#include "Formats.h"

namespace tkavlo {

QString formatoValor(double value)
{
    return QString::number(value, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString formatoQuantidade(double value)
{
    return QString::number(value, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
}

} // namespace tkavlo
