/*
 * Answers the two password hints of a line edit itself and leaves the others to the proxied style.
 */
#include "MaskedEchoStyle.h"

#include <QLineEdit>

namespace tkavlo {

int MaskedEchoStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                               QStyleHintReturn *returnData) const
{
    if (hint == SH_LineEdit_PasswordCharacter)
        return m_mask.unicode();
    // No delay, so a typed character is not shown briefly before it is masked.
    if (hint == SH_LineEdit_PasswordMaskDelay)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void MaskedEchoStyle::apply(QLineEdit *edit, QChar mask)
{
    auto *style = new MaskedEchoStyle(mask);
    // QWidget::setStyle() takes no ownership; this parent frees the style.
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

} // namespace tkavlo
