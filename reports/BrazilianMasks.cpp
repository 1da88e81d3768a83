/*
 * Strips identifiers to their bare characters and refits them into display masks. The formatters
 * end in fillMask, which returns the input untouched when the count does not match, so incomplete
 * values stay visible as typed.
 */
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

QString alphanumericsOf(const QString &text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // The explicit ASCII ranges drop accented letters, which QChar's own letter test would let
        // through.
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
            out += c;
        else if (u >= u'a' && u <= u'z')
            out += QChar(u - u'a' + u'A');
    }
    return out;
}

namespace {
// Each '0' of the mask takes one character: "12345678" in 00000-000 becomes 12345-678. The count
// check guarantees that next never runs past the end of characters.
QString fillMask(const QString &text, const QString &characters, const QString &mask)
{
    if (characters.size() != mask.count(u'0'))
        return text;
    QString out;
    int next = 0;
    for (QChar m : mask)
        out += (m == u'0') ? characters[next++] : m;
    return out;
}
} // namespace

QString applyMask(const QString &text, const QString &mask) { return fillMask(text, digitsOf(text), mask); }

QString formatCnpj(const QString &text)
{
    return fillMask(text, alphanumericsOf(text), QStringLiteral("00.000.000/0000-00"));
}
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
