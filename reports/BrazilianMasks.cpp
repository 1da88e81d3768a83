#include "BrazilianMasks.h"

namespace tkavlo::reports {

QString digitsOf(const QString &text)
{
    QString out;
    for (QChar c : text)
        if (c.isDigit())
            out += c;
    return out;
}

QString applyMask(const QString &text, const QString &mask)
{
    const QString digits = digitsOf(text);
    if (digits.size() != mask.count(u'0'))
        return text;
    QString out;
    int next = 0;
    for (QChar m : mask)
        out += (m == u'0') ? digits[next++] : m;
    return out;
}

QString formatCnpj(const QString &text) { return applyMask(text, QStringLiteral("00.000.000/0000-00")); }
QString formatCpf(const QString &text) { return applyMask(text, QStringLiteral("000.000.000-00")); }
QString formatCep(const QString &text) { return applyMask(text, QStringLiteral("00000-000")); }

QString formatFone(const QString &text)
{
    switch (digitsOf(text).size()) {
    case 8: return applyMask(text, QStringLiteral("0000-0000"));
    case 9: return applyMask(text, QStringLiteral("00000-0000"));
    case 10: return applyMask(text, QStringLiteral("(00) 0000-0000"));
    case 11: return applyMask(text, QStringLiteral("(00) 00000-0000"));
    default: return text;
    }
}

} // namespace tkavlo::reports
