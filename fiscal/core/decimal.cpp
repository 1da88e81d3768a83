/*
 * Converts between doubles, decimal text and the scaled 64-bit integer that holds an amount. Text
 * is parsed and printed with integer arithmetic alone, so no binary fraction error enters there;
 * only the constructor from double passes through floating point.
 */
#include "core/decimal.hpp"

#include <cmath>
#include <limits>

namespace tkavlo::fiscal {

Decimal4::Decimal4(double v) {
    double e = std::round(v * Escala);
    // NaN and infinities become zero, and huge values are clamped to half the integer range, since
    // casting an out-of-range double is undefined.
    if (!std::isfinite(e)) e = 0;
    constexpr double lim = static_cast<double>(std::numeric_limits<int64_t>::max() / 2);
    if (e > lim) e = lim;
    if (e < -lim) e = -lim;
    bruto_ = static_cast<int64_t>(e);
}

std::string Decimal4::Formatar(int casas) const {
    if (casas < 0) casas = 0;
    if (casas > 4) casas = 4;
    int64_t div = 1;
    for (int i = casas; i < 4; ++i) div *= 10;
    bool neg = bruto_ < 0;
    // Adding 1 before negating avoids overflow for the smallest int64_t, which has no positive
    // counterpart.
    uint64_t a = neg ? static_cast<uint64_t>(-(bruto_ + 1)) + 1 : static_cast<uint64_t>(bruto_);
    uint64_t ud = static_cast<uint64_t>(div);
    // With two decimals, 1.0050 is stored as 10050 and gives (10050 + 50) / 100 = 101, printed as
    // "1.01".
    uint64_t q = (a + ud / 2) / ud;  // half away from zero
    uint64_t escala = static_cast<uint64_t>(Escala) / ud;
    std::string inteiro = std::to_string(q / escala);
    // A negative value that rounds to zero loses its sign: -0.0040 prints as "0.00".
    std::string r = (neg && q != 0) ? "-" + inteiro : inteiro;
    if (casas > 0) {
        std::string frac = std::to_string(q % escala);
        r += '.';
        r += std::string(static_cast<std::size_t>(casas) - frac.size(), '0') + frac;
    }
    return r;
}

std::optional<Decimal4> Decimal4::Ler(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\r' || t[i] == '\n')) ++i;
    std::size_t f = t.size();
    while (f > i && (t[f - 1] == ' ' || t[f - 1] == '\t' || t[f - 1] == '\r' || t[f - 1] == '\n')) --f;
    t = t.substr(i, f - i);
    if (t.empty()) return std::nullopt;
    bool neg = false;
    std::size_t p = 0;
    if (t[0] == '-' || t[0] == '+') { neg = t[0] == '-'; p = 1; }
    int64_t inteiro = 0, frac = 0;
    int casas = 0, digitos = 0;
    bool ponto = false, arred = false;
    for (; p < t.size(); ++p) {
        char c = t[p];
        if (c == '.' && !ponto) { ponto = true; continue; }
        if (c < '0' || c > '9') return std::nullopt;
        ++digitos;
        if (!ponto) {
            // Checked before multiplying, leaving room for this digit, the scaling by 10,000 and
            // the rounding unit.
            if (inteiro > (std::numeric_limits<int64_t>::max() / Escala - 9) / 10) return std::nullopt;
            inteiro = inteiro * 10 + (c - '0');
        } else if (casas < 4) {
            frac = frac * 10 + (c - '0');
            ++casas;
        } else if (casas == 4) {
            // Only the fifth decimal decides the rounding; later ones are still checked to be
            // digits.
            arred = c >= '5';
            ++casas;
        }
    }
    if (digitos == 0) return std::nullopt;
    for (int k = std::min(casas, 4); k < 4; ++k) frac *= 10;
    int64_t b = inteiro * Escala + frac + (arred ? 1 : 0);
    return DeBruto(neg ? -b : b);
}

}  // namespace tkavlo::fiscal
