#pragma once
#include <QObject>

class QLineEdit;

namespace tkavlo::tef {

// An amount box that types from the right: only digits, Backspace, Enter and
// Esc get through, and every change rewrites the box as the digits read as
// cents in the Brazilian form (1.234,56) with the caret at the end.
class CampoValor : public QObject {
public:
    static void instalar(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};

} // namespace tkavlo::tef
