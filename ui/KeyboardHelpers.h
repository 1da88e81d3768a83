#pragma once
#include <QObject>

class QLineEdit;
class QWidget;

namespace tkavlo {

// Enter in a field moves the focus to the next control in tab order like Tab and
// is consumed; Enter on a focused button presses it.
class EnterMovesFocus : public QObject {
public:
    using QObject::QObject;
    // Installs the behaviour on every field and button inside `window`.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Every letter typed into `edit` is turned into upper case as it is typed.
void forceUpperCase(QLineEdit *edit);

} // namespace tkavlo
