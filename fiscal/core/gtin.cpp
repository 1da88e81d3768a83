/*
 * Decides which barcode a document may declare. GtinDeclarado trims the code, then requires a
 * right check digit and a number outside the in-store ranges; anything else yields the fixed
 * literal.
 */
#include "core/gtin.hpp"

#include "core/texto.hpp"

namespace tkavlo::fiscal {

bool GtinValido(std::string_view g)
{
    if (!SoNumeros(g) || (g.size() != 8 && g.size() != 12 && g.size() != 13 && g.size() != 14))
        return false;
    int soma = 0;
    bool tres = true;  // weights 3, 1, 3... from the digit left of the check digit
    for (std::size_t i = g.size() - 1; i-- > 0; tres = !tres)
        soma += (g[i] - '0') * (tres ? 3 : 1);
    // For "12345670" the sum is 60, and the outer % 10 turns the resulting 10 into 0.
    return (10 - soma % 10) % 10 == g.back() - '0';
}

bool GtinDeUsoInterno(std::string_view g)
{
    if (!SoNumeros(g))
        return false;
    if (g.size() == 8)
        return g.front() == '0' || g.front() == '2';
    std::string treze;  // the GTIN-13 form: GTIN-12 with a leading 0, GTIN-14 without its indicator
    if (g.size() == 12)
        treze = "0" + std::string(g);
    else if (g.size() == 13)
        treze = g;
    else if (g.size() == 14)
        treze = g.substr(1);
    else
        return false;
    // The added zero turns a GTIN-12 starting with 2 or 4 into "02" or "04".
    return treze.front() == '2' || treze.starts_with("02") || treze.starts_with("04");
}

std::string GtinDeclarado(std::string_view codigo)
{
    const std::string c = Trim(codigo);
    if (GtinValido(c) && !GtinDeUsoInterno(c))
        return c;
    return std::string(kSemGtin);
}

}  // namespace tkavlo::fiscal
