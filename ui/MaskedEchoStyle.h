#pragma once
#include <QChar>
#include <QProxyStyle>

class QLineEdit;

namespace tkavlo {

// Shows every character of a password field as a chosen character ("#", "*")
// instead of the platform's bullet.
class MaskedEchoStyle : public QProxyStyle {
public:
    explicit MaskedEchoStyle(QChar mask) : m_mask(mask) {}
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // Turns `edit` into a password field echoing `mask`; the style is owned by the field.
    static void apply(QLineEdit *edit, QChar mask);

private:
    QChar m_mask;
};

} // namespace tkavlo
