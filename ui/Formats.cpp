/*
 * Fixes the two number patterns in one place: two decimals for amounts, three for quantities.
 */
#include "ui/Formats.h"

#include "reports/DisplayFormat.h"

namespace tkavlo {

QString formatoValor(double value)
{
    return reports::formatNumber(value, QStringLiteral("######0.00"));
}

QString formatoQuantidade(double value)
{
    return reports::formatNumber(value, QStringLiteral("######0.000"));
}

} // namespace tkavlo
