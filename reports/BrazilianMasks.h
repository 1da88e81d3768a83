#pragma once
#include <QString>

namespace tkavlo::reports {

// Only the digits of a text.
QString digitsOf(const QString &text);
// Only the digits and ASCII letters of a text, letters in capitals (an alphanumeric CNPJ, a key).
QString alphanumericsOf(const QString &text);
// Applies a mask where each '0' takes the next digit of `digits` (other mask characters
// are copied). When the digit count differs from the mask's, the text is returned as given.
QString applyMask(const QString &text, const QString &mask);

// 00.000.000/0000-00; the 12 characters before the check digits may be capital letters
// (alphanumeric CNPJ, e.g. 12.ABC.345/01DE-35).
QString formatCnpj(const QString &text);
QString formatCpf(const QString &text);   // 000.000.000-00
QString formatCep(const QString &text);   // 00000-000
// (00) 0000-0000, (00) 00000-0000, 0000-0000 or 00000-0000 by digit count.
QString formatFone(const QString &text);

} // namespace tkavlo::reports
