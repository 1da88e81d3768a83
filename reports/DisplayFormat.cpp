/*
 * Formats a number by a template's format string. formatNumber splits the format into sections,
 * parses them and chooses one by the value's sign and by whether it rounds to zero; render then
 * rounds the magnitude and inserts the separators. Since render gets only magnitudes, a minus sign
 * comes from formatNumber or from the literal text of the negative section.
 */
#include "DisplayFormat.h"

#include <QStringList>

#include <cmath>

namespace tkavlo::reports {
namespace {

// Semicolons inside quotes do not split. The quotes are kept because parse still needs them to
// tell literals from digit symbols. The last section is appended even when empty, so the list
// always has a first entry.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// One parsed section: "#,##0.00" gives minInt 1, minDec 2, maxDec 2 and thousands set.
struct Section {
    QString prefix, suffix;
    int minInt = 0;     // '0' before the point
    int minDec = 0;     // '0' after the point
    int maxDec = 0;     // '0' and '#' after the point
    bool thousands = false;
    bool hasDigits = false;
};

// Literal text with quotes removed.
QString unquote(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (c != u'"' && c != u'\'')
            out += c;
    return out;
}

// The first pass finds the span from the first to the last digit symbol outside quotes; the text
// around it becomes prefix and suffix. The second pass counts the symbols inside. In "R$ #,##0.00"
// the prefix is "R$ ".
Section parse(const QString &text)
{
    Section s;
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            continue;
        }
        if (c == u'0' || c == u'#' || c == u'.' || c == u',') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // A section without digit symbols is pure text and prints in place of the number.
    if (first < 0) {
        s.prefix = unquote(text);
        return s;
    }
    s.hasDigits = true;
    s.prefix = unquote(text.left(first));
    s.suffix = unquote(text.mid(last + 1));
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        QChar c = text[i];
        if (c == u',')
            s.thousands = true;
        else if (c == u'.' && !afterPoint)
            afterPoint = true;
        else if (c == u'0') {
            if (afterPoint) {
                ++s.minDec;
                ++s.maxDec;
            } else {
                ++s.minInt;
            }
        } else if (c == u'#' && afterPoint) {
            ++s.maxDec;
        }
    }
    // Optional decimals come after the required ones in every template we use.
    return s;
}

QString groupThousands(const QString &digits)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A dot goes wherever a multiple of three digits remains: 1234567 gets one before the 2
        // and one before the 5, giving 1.234.567.
        if (i > 0 && (n - i) % 3 == 0)
            out += u'.';
        out += digits[i];
    }
    return out;
}

QString render(double magnitude, const Section &s)
{
    if (!s.hasDigits)
        return s.prefix;
    // Round half away from zero at the section's decimals, working on the decimal text
    // so that 2.675 (stored as 2.67499...) still prints as 2,68.
    QString fixed = QString::number(magnitude, 'f', s.maxDec + 6);
    // The small addend lifts products that land just under a half: 1.005 * 100 is
    // 100.49999999999999 and still rounds to 101.
    double rounded = std::round(fixed.toDouble() * std::pow(10.0, s.maxDec) + 1e-9) / std::pow(10.0, s.maxDec);
    QString text = QString::number(rounded, 'f', s.maxDec);
    QString intPart = text.section(u'.', 0, 0);
    QString decPart = s.maxDec > 0 ? text.section(u'.', 1, 1) : QString();
    // Only optional zeros are cut: with "0.0##", 1.5 becomes "500" and then "5".
    while (decPart.size() > s.minDec && decPart.endsWith(u'0'))
        decPart.chop(1);
    // With no required integer digit, 0.5 under "#.00" prints as ",50".
    if (intPart == u"0" && s.minInt == 0)
        intPart.clear();
    while (intPart.size() < s.minInt)
        intPart.prepend(u'0');
    if (s.thousands)
        intPart = groupThousands(intPart);
    QString number = intPart;
    if (!decPart.isEmpty())
        number += u',' + decPart;
    // Zero under "#" has lost all its digits by now, so one is put back.
    if (number.isEmpty())
        number = QStringLiteral("0");
    return s.prefix + number + s.suffix;
}

// Judged at the section's own decimals, so -0.004 under "0.00" counts as zero and prints without a
// minus.
bool roundsToZero(double magnitude, const Section &s)
{
    return std::round(magnitude * std::pow(10.0, s.maxDec)) == 0.0;
}

} // namespace

QString formatNumber(double value, const QString &format)
{
    // NaN and infinities print as blank.
    if (!std::isfinite(value))
        return QString();
    if (format.isEmpty()) {
        QString t = QString::number(value, 'g', 15);
        return t.replace(u'.', u',');
    }
    const QStringList sections = splitSections(format);
    const Section positive = parse(sections[0]);
    const double magnitude = std::fabs(value);
    // With "0.00;;-", 0.004 prints as "-".
    if (sections.size() >= 3 && !sections[2].isEmpty() && roundsToZero(magnitude, positive))
        return render(0.0, parse(sections[2]));
    if (value < 0 && !roundsToZero(magnitude, positive)) {
        // The negative section supplies its own sign: "#,0.00;(#,0.00)" prints -1234.5 as
        // (1.234,50).
        if (sections.size() >= 2 && !sections[1].isEmpty())
            return render(magnitude, parse(sections[1]));
        // The minus goes before the prefix: -5 under "R$ 0.00" is "-R$ 5,00".
        return u'-' + render(magnitude, positive);
    }
    return render(magnitude, positive);
}

} // namespace tkavlo::reports
