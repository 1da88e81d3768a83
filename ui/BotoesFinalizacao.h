#pragma once
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace tkavlo {

// The foot of every finalisation window: "&Voltar (ESC)" at the left closes the window,
// "&Finalizar (F8)" at the right (the window connects it); F8 and Esc press them.
struct BotoesFinalizacao {
    explicit BotoesFinalizacao(QWidget *janela);
    // F8 presses `finalizar`, Esc `voltar`; false for any other key.
    static bool tecla(int key, QPushButton *voltar, QPushButton *finalizar);

    QPushButton *voltar = nullptr;
    QPushButton *finalizar = nullptr;
    QHBoxLayout *linha = nullptr;
};

} // namespace tkavlo
