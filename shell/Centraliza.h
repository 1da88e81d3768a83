#pragma once

class QWidget;

namespace tkavlo {

// Places a floating window (a look-up, the price check) at the centre of `referencia`
// (the main window), instead of the screen's top-left corner.
void centraSobre(QWidget *janela, const QWidget *referencia);

} // namespace tkavlo
