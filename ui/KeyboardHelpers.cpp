/*
 * Adjusts keyboard input with an event filter for Enter and a signal handler for letter case. The
 * filter swallows each Enter it handles, so the field itself does not see that key press.
 */
#include "KeyboardHelpers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

namespace tkavlo {

void EnterMovesFocus::install(QWidget *window)
{
    // The window owns the filter, which lives as long as it does. Fields created after this call
    // are not watched.
    auto *filter = new EnterMovesFocus(window);
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *w : children)
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QAbstractSpinBox *>(w))
            w->installEventFilter(filter);
}

bool EnterMovesFocus::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    auto *button = qobject_cast<QAbstractButton *>(widget);
    // A check box is a button too, but here Enter passes over it to the next control instead of
    // toggling it.
    if (button && !qobject_cast<QCheckBox *>(button)) {
        button->click();
        return true;
    }
    // Moves like Tab within the window that holds the field.
    QWidget *next = widget->nextInFocusChain();
    // The focus chain is a ring: the walk skips hidden, disabled and non-Tab widgets and ends on
    // coming back to the start, where the focus then stays.
    while (next && next != widget && !(next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus)))
        next = next->nextInFocusChain();
    if (next && next != widget)
        next->setFocus(Qt::TabFocusReason);
    return true;
}

void forceUpperCase(QLineEdit *edit)
{
    // textEdited comes only from the user's edits, so the setText() below does not trigger this
    // handler again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText() moves the caret to the end; restoring it lets typing go on in the middle of a
        // text.
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

} // namespace tkavlo
