#include "Funcoes.h"
#include "Sql.h"

#include <cfenv>
#include <cmath>

namespace tkavlo {

namespace {

int nextFrom(const QVariant &maior)
{
    const QString text = maior.isNull() ? QString() : maior.toString();
    if (text.isEmpty() || text == QLatin1String("0"))
        return 1;
    return text.toInt() + 1;
}

} // namespace

int maxSequencial(QSqlDatabase db, const QString &table, const QString &field)
{
    sql::requireIdentifier(table);
    sql::requireIdentifier(field);
    return nextFrom(sql::scalar(db, QStringLiteral("select max(%1) as MAIOR from %2").arg(field, table)));
}

int maxSequencialGerenciador(QSqlDatabase db, const QString &table, const QString &field,
                             const QString &codGerenciador)
{
    sql::requireIdentifier(table);
    sql::requireIdentifier(field);
    // The company code is bound: a code that is not a number matches no row.
    bool ok = false;
    const int cod = codGerenciador.trimmed().toInt(&ok);
    if (!ok)
        return 1;
    return nextFrom(sql::scalar(db, QStringLiteral("select max(%1) as MAIOR from %2 where COD_GERENCIADOR = ?").arg(field, table),
                                {cod}));
}

void rodaScript(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    sql::exec(db, statement, params);
}

long double RoundFin(int n, long double V)
{
    if (!std::isfinite(V) || n < 0 || n > 15)
        return V;
    // Negative amounts round symmetrically to positive ones (half away from zero).
    if (V < 0)
        return -RoundFin(n, -V);
    const long double scale = std::pow(10.0L, n + 1);
    const long double s = V * scale;
    const long double scaled = s * 10000.0L;
    if (!std::isfinite(scaled) || scaled > 9.2e18L)
        return V;
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST); // ties to even, as the processor's default
    const long double r = std::nearbyint(scaled) / 10000.0L;
    std::fesetround(previous);
    const long double I = std::trunc(r);
    const long double d = std::fmod(I, 10.0L);
    const long double T = std::trunc(I / 10.0L) + (d >= 5.0L ? 1.0L : 0.0L);
    return T / std::pow(10.0L, n);
}

QString roundFinSql(int n, const QString &expression)
{
    // Steps 1 to 5 of RoundFin on |V| with the sign put back: the pre-rounding at four
    // decimals of V x 10^(n+1), its integer part, then half-up on its last digit.
    const QString v = QStringLiteral("cast(%1 as double precision)").arg(expression);
    return QStringLiteral("(sign(%1) * floor(trunc(round(abs(%1) * 1e%2, 4)) / 1e1 + 5e-1) / 1e%3)")
        .arg(v).arg(n + 1).arg(n);
}

bool validaCPF(const QString &text)
{
    if (text.size() < 11)
        return false;
    int c[11];
    for (int i = 0; i < 11; ++i) {
        const QChar ch = text.at(i);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        c[i] = ch.unicode() - '0';
    }
    int s1 = 0;
    for (int i = 0; i < 9; ++i)
        s1 += (10 - i) * c[i];
    const int r1 = s1 % 11;
    const int d1 = r1 < 2 ? 0 : 11 - r1;
    int s2 = 0;
    for (int i = 0; i < 9; ++i)
        s2 += (11 - i) * c[i];
    s2 += 2 * d1;
    const int r2 = s2 % 11;
    const int d2 = r2 < 2 ? 0 : 11 - r2;
    return c[9] == d1 && c[10] == d2;
}

} // namespace tkavlo
