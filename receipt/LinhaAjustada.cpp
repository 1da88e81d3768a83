/*
 * Fits text to a width by trial: a candidate line is built, measured and built again one step
 * longer or smaller until it meets the limit. Measuring goes through a function, so the same loops
 * serve millimetres and printer columns; the overloads that take TextMetrics only wrap it and pass
 * on.
 */
#include "LinhaAjustada.h"

namespace tkavlo::receipt {
namespace {

// Replaces the marks with blanks up to the requested length. "a|b|c" at length 8 has 3 characters
// of its own and 5 blanks for 2 marks: 2 after a, 3 after b. When the length is too short, the
// marks simply vanish.
QString spread(const QString &texto, int comprimento)
{
    const int marcas = texto.count(u'|');
    // Also guards the divisions below against zero marks.
    if (marcas == 0)
        return texto;
    const int brancos = std::max(0, comprimento - (static_cast<int>(texto.size()) - marcas));
    const int base = brancos / marcas;
    const int resto = brancos % marcas;
    QString out;
    int marca = 0;
    for (QChar c : texto) {
        if (c != u'|') {
            out += c;
            continue;
        }
        // The remainder goes one blank each to the rightmost marks.
        const int extra = marca >= marcas - resto ? 1 : 0;
        out += QString(base + extra, u' ');
        ++marca;
    }
    return out;
}

MedidaTexto medidaDe(reports::TextMetrics &metrics)
{
    // Holds metrics by reference, so the function must not outlive it; here it is used only within
    // the call.
    return [&metrics](const reports::FontStyle &f, const QString &t) { return metrics.width(f, t); };
}

} // namespace

QString espalharLinha(const QString &texto, const reports::FontStyle &fonte, double larguraMm,
                      reports::TextMetrics &metrics)
{
    return espalharLinha(texto, fonte, larguraMm, medidaDe(metrics));
}

QString ajustarDescricao(const QString &modelo, const QString &marcador, const QString &descricao,
                         const reports::FontStyle &fonte, double larguraMm, reports::TextMetrics &metrics)
{
    return ajustarDescricao(modelo, marcador, descricao, fonte, larguraMm, medidaDe(metrics));
}

QString espalharLinha(const QString &texto, const reports::FontStyle &fonte, double largura, const MedidaTexto &medida)
{
    const int marcas = texto.count(u'|');
    const int proprio = static_cast<int>(texto.size()) - marcas;
    QString melhor = spread(texto, proprio);
    if (marcas == 0)
        return melhor;
    // Keeps the last line that is still narrower than the width. The bound ends the search when
    // the measured width never reaches the limit.
    for (int n = proprio + 1; n < proprio + 1000; ++n) {
        const QString candidato = spread(texto, n);
        if (medida(fonte, candidato) >= largura)
            break;
        melhor = candidato;
    }
    return melhor;
}

QString ajustarDescricao(const QString &modelo, const QString &marcador, const QString &descricao,
                         const reports::FontStyle &fonte, double largura, const MedidaTexto &medida)
{
    const QString desc = descricao.trimmed();
    QString linha;
    // Unlike espalharLinha, this returns the first line that reaches the width, so callers pass a
    // reduced one. At least ten characters of description are kept even if the rest is already too
    // wide, and a short description is padded, pushing what follows to the right.
    for (int n = 10; n < 1000; ++n) {
        linha = QString(modelo).replace(marcador, desc.left(n).leftJustified(n, u' '));
        if (medida(fonte, linha) >= largura)
            break;
    }
    return linha;
}

double tamanhoQueCabe(const QString &texto, reports::FontStyle fonte, double largura, double minimo,
                      const MedidaTexto &medida)
{
    // Steps down a point at a time and lands exactly on the minimum: 6.5 with minimum 5 goes to
    // 5.5, then 5. The result may still be too wide. The font is a copy, so the caller's style is
    // untouched.
    while (fonte.pointSize > minimo && medida(fonte, texto) > largura)
        fonte.pointSize = std::max(minimo, fonte.pointSize - 1);
    return fonte.pointSize;
}

} // namespace tkavlo::receipt
