/*
 * Composes the receipt lines that combine several columns or need a calculation. Each function
 * reads a row and returns finished Portuguese text without changing anything. Text columns go
 * through field(), which trims them, and an absent column yields empty text, so fixed labels and
 * separators still print around the gap.
 */
#include "CupomTextos.h"

#include "../BrazilianMasks.h"
#include "../DisplayFormat.h"

namespace tkavlo::reports::cupom {
namespace {

QString field(const DataRow &row, const char *name) { return row.value(QLatin1String(name)).toString().trimmed(); }

} // namespace

// With ENDERECO "Rua A", NUMERO "10" and no complement the result is "Endereço: Rua A, 10".
QString linhaEndereco(const DataRow &g)
{
    QString line = QStringLiteral("Endereço: ") + field(g, "ENDERECO");
    // A missing number or complement leaves no dangling comma.
    if (!field(g, "NUMERO").isEmpty())
        line += QStringLiteral(", ") + field(g, "NUMERO");
    if (!field(g, "COMPLEMENTO").isEmpty())
        line += QStringLiteral(", ") + field(g, "COMPLEMENTO");
    return line;
}

QString linhaCep(const DataRow &g)
{
    const QString cep = field(g, "CEP");
    // Expects eight bare digits: "01234567" becomes "01234-567". Anything after the eighth
    // character is dropped.
    return QStringLiteral("CEP: ") + cep.left(5) + u'-' + cep.mid(5, 3) + QStringLiteral(" - ") + field(g, "BAIRRO")
           + QStringLiteral(" - ") + field(g, "CIDADE") + u'/' + field(g, "UF");
}

QString linhaCnpj(const DataRow &g)
{
    return QStringLiteral("CNPJ: ") + formatCnpj(field(g, "CNPJ")) + QStringLiteral(" - IE: ")
           + field(g, "INSCRICAO_ESTADUAL");
}

QString linhaFone(const DataRow &g)
{
    return QStringLiteral("Fone: ") + field(g, "FONE1") + QStringLiteral(" - ") + field(g, "CIDADE")
           + QStringLiteral(" - ") + field(g, "UF");
}

QString linhaTributos(const DataRow &cupom)
{
    // A missing or non-numeric value converts to 0. Taxes of 5 on a total of 40 give 5 / 40 * 100,
    // printed as 12,50%.
    const double tributos = cupom.value(QStringLiteral("VLR_APROX_IMPOSTOS")).toDouble();
    const double total = cupom.value(QStringLiteral("VALOR_TOTAL")).toDouble();
    // A sale whose total is zero has no percentage: print 0,00 instead of failing.
    const double percentual = total != 0.0 ? tributos / total * 100.0 : 0.0;
    const QString fmt = QStringLiteral("#######0.00");
    return QStringLiteral("VLR. APROX. TRIBUTOS: R$ ") + formatNumber(tributos, fmt) + QStringLiteral(" (")
           + formatNumber(percentual, fmt) + QStringLiteral("%). Fonte: IBPT");
}

QString nomeDiaDaSemana(const QDate &date)
{
    // Qt counts from Monday as 1 to Sunday as 7 and returns 0 for an invalid date, which falls to
    // the empty default. The names are fixed here, so the system locale does not affect them.
    switch (date.dayOfWeek()) {
    case 1: return QStringLiteral("Segunda - Feira");
    case 2: return QStringLiteral("Terça - Feira");
    case 3: return QStringLiteral("Quarta - Feira");
    case 4: return QStringLiteral("Quinta - Feira");
    case 5: return QStringLiteral("Sexta - Feira");
    case 6: return QStringLiteral("Sábado");
    case 7: return QStringLiteral("Domingo");
    default: return QString();
    }
}

QString linhaLocalEDia(const DataRow &g, const QDate &today)
{
    return field(g, "CIDADE") + u'/' + field(g, "UF") + QStringLiteral(" - ") + nomeDiaDaSemana(today);
}

} // namespace tkavlo::reports::cupom
