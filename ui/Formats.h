#pragma once
#include <QString>
#include <QVariant>

namespace tkavlo {

// Amounts as the till shows them: "######0.00" with the decimal comma.
QString formatoValor(double value);
// Quantities and unit prices in grids: "######0.000".
QString formatoQuantidade(double value);

} // namespace tkavlo
