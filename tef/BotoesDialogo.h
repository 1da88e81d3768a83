#pragma once
#include <QDialog>

class QHBoxLayout;
class QPushButton;

namespace tkavlo::tef {

// Result of the dialogs' "Voltar" button.
inline constexpr int kResultadoVoltar = 2;

// The "&OK", "Cancelar" and "Voltar" row of the engine's prompts: Cancelar
// rejects, Voltar returns kResultadoVoltar; what OK does is the dialog's.
struct BotoesDialogo {
    explicit BotoesDialogo(QDialog *dialogo);
    QPushButton *ok;
    QPushButton *cancelar;
    QPushButton *voltar;
    QHBoxLayout *linha;
};

} // namespace tkavlo::tef
