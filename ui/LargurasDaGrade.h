#pragma once
#include <QList>

class QTableView;

namespace tkavlo {

// Keeps a grid's columns at their designed widths (each at least as wide as its caption), the
// column `principal` stretching into the room left. In a grid too narrow for them the other
// columns give way, down to their caption or a figure's width, so that `principal` keeps room
// for its text before the grid scrolls sideways. Follows the grid's resizes.
void instalaLarguras(QTableView *grade, const QList<int> &larguras, int principal);

} // namespace tkavlo
