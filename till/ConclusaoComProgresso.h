#pragma once
#include "sale/VendaFechada.h"

#include <QSqlDatabase>

class QPlainTextEdit;

namespace tkavlo {

// Concludes a closed sale from its finalisation window (ConclusaoVenda): the NFC-e road writes
// its progress into `memo` as it goes (the memo cleared first when the sale takes the road), and
// a receipt that could not be printed after the sale was booked is shown in an error box (the
// sale is concluded all the same). Throws with the Portuguese reason when the sale was not
// concluded; it then stays open.
void concluiComProgresso(QSqlDatabase db, const VendaFechada &venda, QPlainTextEdit *memo);

} // namespace tkavlo
