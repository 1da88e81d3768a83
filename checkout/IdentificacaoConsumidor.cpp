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

bool identificado(const QString &cpfCnpj)
{
    const std::string digitos = fiscal::SomenteNumeros(cpfCnpj.toStdString());
    return digitos.size() == 11 || digitos.size() == 14;
}

} // namespace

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
