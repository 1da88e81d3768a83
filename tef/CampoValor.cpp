/*
 * Turns a line edit into an amount box with two cooperating parts: a key filter and a text handler
 * that rewrites whatever text arrives as cents.
 */
#include "CampoValor.h"
#include "Dinheiro.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace tkavlo::tef {

void CampoValor::instalar(QLineEdit *edit)
{
    edit->installEventFilter(new CampoValor(edit));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &texto) {
        const QString formatado = formatoBr(centavosDigitados(texto));
        // Typing 5 after 0,12 gives 0,125, whose digits read as 125 cents, so the box becomes
        // 1,25; the second pass finds equal text and only moves the caret.
        if (formatado != texto) {
            edit->setText(formatado); // re-enters once with the formatted text
            return;
        }
        edit->end(false);
    });
}

bool CampoValor::eventFilter(QObject *, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(event);
    switch (k->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    const QString t = k->text();
    if (t.size() == 1 && t[0].isDigit())
        return false;
    return !t.isEmpty() || k->modifiers() == Qt::NoModifier; // drop printable keys and plain navigation
}

} // namespace tkavlo::tef
