#pragma once
#include <QString>

namespace tkavlo::reports {

// Number display formats as the templates write them ("######0.00", "#,0.00;-#,0.00",
// "R$ #,##0.00"): up to three sections (positive;negative;zero), "0" a required digit,
// "#" an optional one, "." the decimal point, "," anywhere in a section asks for
// thousands grouping, other characters and quoted text are printed as they stand.
// Output uses the Brazilian separators: comma for decimals, dot for thousands.
// An empty format prints the shortest form with a decimal comma.
QString formatNumber(double value, const QString &format);

} // namespace tkavlo::reports
