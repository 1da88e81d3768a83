/*
 * Puts typed text into a mask and takes it out again, walking both from the left after trimming
 * the text.
 */
#include "MascaraCampo.h"

namespace tkavlo::tef {

QString aplicarMascara(const QString &texto, const QString &mascara)
{
    const QString t = texto.trimmed();
    QString out;
    int j = 0;
    for (QChar m : mascara) {
        if (j >= t.size())
            break;
        out += m == QLatin1Char('*') ? t[j++] : m;
    }
    return out;
}

QString removerMascara(const QString &texto, const QString &mascara)
{
    const QString t = texto.trimmed();
    QString out;
    const qsizetype n = qMin(t.size(), mascara.size());
    for (qsizetype i = 0; i < n; ++i)
        if (mascara[i] == QLatin1Char('*') || t[i] != mascara[i])
            out += t[i];
    return out;
}

} // namespace tkavlo::tef
