#pragma once

class QWidget;

namespace tkavlo {

// Places a floating window (a look-up, the price check) at the centre of `referencia`
// (the main window), instead of the screen's top-left corner.
void centraSobre(QWidget *janela, const QWidget *referencia);

// Fits the frame of a fixed-size child window of the main window to its contents and places it
// at the centre of the window area, never above or left of its top-left corner. Nothing for a
// window that is not such a child.
void centraNaArea(QWidget *conteudo);

} // namespace tkavlo
