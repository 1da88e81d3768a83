#pragma once
#include "VendaClass.h"

#include <QStringList>

namespace tkavlo::tef {

// `texto` centred in `colunas` columns: (colunas - length) / 2 fill characters
// before it, the rest after; a longer text is cut to `colunas`.
QString centralizar(const QString &texto, int colunas, QChar preenchimento);
// Three parts spread over exactly `colunas` columns: the blanks shared between
// the two gaps, the second gap taking the odd one; cut first when too long.
QString linhaTresPartes(const QString &a, const QString &b, const QString &c, int colunas);
// The console's operation receipt, one entry a line, with printer tags.
QStringList comprovanteOperacao(const TVenda &venda, int colunas);

} // namespace tkavlo::tef
