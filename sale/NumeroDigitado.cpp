/*
 * Turns text typed by the cashier into a double, or throws a message ready to show. The checks run
 * from form to value: blank, pattern, conversion, then the sign, zero and size limits of the rule.
 */
#include "sale/NumeroDigitado.h"
#include "reports/DisplayFormat.h"

#include <QRegularExpression>

namespace tkavlo {

double numeroDigitado(const QString &texto, const RegraNumero &regra)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        throw ErroConversao(QStringLiteral("Informe %1.").arg(regra.nome));
    // Digits are required on at least one side of the comma, so "2,", ",5" and "+3" pass while ","
    // and "1.234,50" do not.
    static const QRegularExpression forma(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)$"));
    if (!forma.match(t).hasMatch()) {
        if (t.contains(QLatin1Char('.')))
            throw ErroConversao(QStringLiteral("'%1' não é um número válido para %2: use vírgula como separador decimal (ex.: 2,50).")
                                    .arg(t, regra.nome));
        throw ErroConversao(QStringLiteral("'%1' não é um número válido para %2.").arg(t, regra.nome));
    }
    QString digitos = t;
    digitos.replace(QLatin1Char(','), QLatin1Char('.'));
    // "2," has become "2." by now; the bare point is dropped so that "2" is converted.
    if (digitos.endsWith(QLatin1Char('.')))
        digitos.chop(1);
    bool ok = false;
    const double v = digitos.toDouble(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um número válido para %2.").arg(t, regra.nome));
    if (v < 0 && !regra.aceitaNegativo)
        throw ErroConversao(QStringLiteral("O valor de %1 não pode ser negativo.").arg(regra.nome));
    if (v == 0 && !regra.aceitaZero)
        throw ErroConversao(QStringLiteral("O valor de %1 deve ser maior que zero.").arg(regra.nome));
    // Both ends are tested because a rule that accepts negatives limits their size as well.
    if (v > regra.maximo || v < -regra.maximo)
        throw ErroConversao(QStringLiteral("O valor de %1 é grande demais (máximo %2).")
                                .arg(regra.nome, reports::formatNumber(regra.maximo, QStringLiteral("######0.00"))));
    return v;
}

} // namespace tkavlo
