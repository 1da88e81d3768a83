/*
 * Decides, in whole cents, whether a total reaches the limit for naming the buyer, and words the
 * refusal when no CPF or CNPJ of the right length came with it.
 */
#include "checkout/IdentificacaoConsumidor.h"

#include "core/texto.hpp"

#include <QLocale>

#include <cmath>

namespace tkavlo::checkout {

namespace {

QString reais(long long centavos)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(centavos) / 100.0, 'f', 2);
}

// A CPF's 11 digits or a CNPJ's 14 characters (an alphanumeric CNPJ's letters included).
bool identificado(const QString &cpfCnpj)
{
    // Only the length is tested, after punctuation is dropped: 000.000.000-00 counts as 11
    // characters.
    const std::string caracteres = fiscal::SomenteAlfanumericos(cpfCnpj.toStdString());
    return caracteres.size() == 11 || caracteres.size() == 14;
}

} // namespace

// Rounding matters: 0.29 * 100 is 28.999... in a double and would truncate to 28, while llround
// gives 29.
bool identificacaoExigida(double total, long long limiteCentavos) { return std::llround(total * 100.0) >= limiteCentavos; }

QString recusaSemIdentificacao(double total, const QString &cpfCnpj, long long limiteCentavos)
{
    if (!identificacaoExigida(total, limiteCentavos) || identificado(cpfCnpj))
        return {};
    return QStringLiteral("Esta NFC-e é de R$ %1: a partir de R$ %2 o consumidor deve ser identificado. "
                          "Informe o CPF do comprador para emiti-la.")
        .arg(reais(std::llround(total * 100.0)), reais(limiteCentavos));
}

} // namespace tkavlo::checkout
