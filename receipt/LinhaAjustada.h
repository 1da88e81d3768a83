#pragma once
// Fitting text lines to the width of the roll.
#include "DanfeSaida.h"

#include "reports/TextMetrics.h"

#include <QString>

namespace tkavlo::receipt {

// The text with each "|" replaced by a run of blanks (blanks shared evenly, the remainder
// one each to the rightmost marks): the longest such text narrower than `larguraMm`.
QString espalharLinha(const QString &texto, const reports::FontStyle &fonte, double larguraMm,
                      reports::TextMetrics &metrics);
QString espalharLinha(const QString &texto, const reports::FontStyle &fonte, double largura, const MedidaTexto &medida);

// `modelo` holds `marcador` where the description goes. The trimmed description is cut or
// padded with blanks to a length that starts at 10 and grows one character at a time until
// the whole line is at least `larguraMm` wide; that first length is used.
QString ajustarDescricao(const QString &modelo, const QString &marcador, const QString &descricao,
                         const reports::FontStyle &fonte, double larguraMm, reports::TextMetrics &metrics);
QString ajustarDescricao(const QString &modelo, const QString &marcador, const QString &descricao,
                         const reports::FontStyle &fonte, double largura, const MedidaTexto &medida);

// The largest font size, from the given one down to `minimo` points, at which the text fits.
double tamanhoQueCabe(const QString &texto, reports::FontStyle fonte, double largura, double minimo,
                      const MedidaTexto &medida);

} // namespace tkavlo::receipt
