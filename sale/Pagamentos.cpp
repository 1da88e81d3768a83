/*
 * Holds the amounts tendered per means of payment against the amount due and tells whether the
 * sale may be closed with them. Amounts are rounded to whole cents on entry and added and compared
 * as integers, so no binary fraction can tip a comparison; they become doubles again just for
 * results and messages. The refusal methods return a Portuguese reason, or an empty text when
 * there is no objection.
 */
#include "sale/Pagamentos.h"

#include "reports/DisplayFormat.h"

#include <cmath>

namespace tkavlo {

namespace {

// Rounds to the nearest cent instead of truncating: 0.29 * 100.0 is slightly below 29 in binary,
// and a plain cast would give 28.
long long centavos(double valor) { return std::llround(valor * 100.0); }

QString texto(long long c) { return reports::formatNumber(double(c) / 100.0, QStringLiteral("######0.00")); }

// The enum value is the position in m_centavos, so a new means needs a matching slot in that
// array.
int indice(MeioPagamento meio) { return static_cast<int>(meio); }

} // namespace

QString codigoTPag(MeioPagamento meio)
{
    switch (meio) {
    case MeioPagamento::Cheque: return QStringLiteral("02");
    case MeioPagamento::Credito: return QStringLiteral("03");
    case MeioPagamento::Debito: return QStringLiteral("04");
    // These codes differ from the FORMA_PAGAMENTO ones: Pix is 17 here and 5 in formapagamento, so
    // one must not be stored for the other.
    case MeioPagamento::Pix: return QStringLiteral("17");
    case MeioPagamento::Outros: return QStringLiteral("99");
    case MeioPagamento::Dinheiro: break;
    }
    return QStringLiteral("01");
}

std::optional<MeioPagamento> meioPorNome(const QString &nome)
{
    const QString n = nome.trimmed().toLower();
    if (n == QLatin1String("dinheiro"))
        return MeioPagamento::Dinheiro;
    if (n == QLatin1String("cheque"))
        return MeioPagamento::Cheque;
    if (n == QLatin1String("credito") || n == QStringLiteral("crédito"))
        return MeioPagamento::Credito;
    if (n == QLatin1String("debito") || n == QStringLiteral("débito"))
        return MeioPagamento::Debito;
    // Pix and Outros are not recognised by name; like any unknown text they give nullopt.
    return std::nullopt;
}

Pagamentos::Pagamentos(double devido) : m_devido(centavos(devido)) {}

void Pagamentos::define(MeioPagamento meio, double valor) { m_centavos[indice(meio)] = centavos(valor); }

// Adds to what the means already holds, where define replaces it; each amount is rounded before it
// is added.
void Pagamentos::soma(MeioPagamento meio, double valor) { m_centavos[indice(meio)] += centavos(valor); }

double Pagamentos::valor(MeioPagamento meio) const { return m_centavos[indice(meio)] / 100.0; }

long long Pagamentos::centavosPagos() const
{
    long long soma = 0;
    for (long long c : m_centavos)
        soma += c;
    return soma;
}

double Pagamentos::pago() const { return centavosPagos() / 100.0; }

// Signed: 50.00 paid on 42.50 due gives 7.50, and 40.00 gives -2.50. troco and falta each expose
// one side of it as a positive amount.
double Pagamentos::diferenca() const { return (centavosPagos() - m_devido) / 100.0; }

double Pagamentos::troco() const { return suficiente() ? diferenca() : 0.0; }

double Pagamentos::falta() const { return suficiente() ? 0.0 : -diferenca(); }

long long Pagamentos::centavosSemDinheiro() const
{
    return centavosPagos() - m_centavos[indice(MeioPagamento::Dinheiro)];
}

QString Pagamentos::recusaDoTroco() const
{
    // Cash is left out of the comparison: with 50.00 due, 50.00 on a card plus 20.00 in cash
    // passes, while 60.00 on a card is refused even without cash.
    if (centavosSemDinheiro() <= m_devido)
        return {};
    return QStringLiteral("O valor em cartão, cheque ou outra forma (%1) é maior que o total a pagar (%2): "
                          "o troco só é dado em dinheiro. Informe no máximo %2 fora do dinheiro.")
        .arg(texto(centavosSemDinheiro()), texto(m_devido));
}

QString Pagamentos::recusa() const
{
    // Checked before sufficiency, because an excess on cards also covers the amount due and would
    // otherwise be accepted.
    if (const QString troco = recusaDoTroco(); !troco.isEmpty())
        return troco;
    if (suficiente())
        return {};
    return QStringLiteral("O valor pago (%1) é menor que o total a pagar (%2): faltam %3. "
                          "Informe os pagamentos que cobrem o total antes de finalizar.")
        .arg(texto(centavosPagos()), texto(m_devido), texto(m_devido - centavosPagos()));
}

QString Pagamentos::recusaPorExcesso() const
{
    constexpr long long kMaiorCedula = 200 * 100;
    // The limit itself is refused: an excess of 199.99 passes and 200.00 does not. recusa() does
    // not include this test, so a caller that wants it must ask for it separately.
    if (centavosPagos() - m_devido < kMaiorCedula)
        return {};
    return QStringLiteral("O valor pago (%1) passa do total a pagar (%2) em %3: um troco de R$ 200,00 (a maior cédula) "
                          "ou mais não é aceito. Confira os valores digitados antes de finalizar.")
        .arg(texto(centavosPagos()), texto(m_devido), texto(centavosPagos() - m_devido));
}

QList<Pagamento> Pagamentos::lista() const
{
    QList<Pagamento> l;
    // The order of the list is fixed here, independently of the enum; means at zero are left out,
    // so the list is empty when nothing was tendered.
    for (MeioPagamento m : {MeioPagamento::Dinheiro, MeioPagamento::Credito, MeioPagamento::Debito, MeioPagamento::Cheque,
                            MeioPagamento::Pix, MeioPagamento::Outros})
        if (m_centavos[indice(m)] != 0)
            l << Pagamento{m, valor(m)};
    return l;
}

} // namespace tkavlo
