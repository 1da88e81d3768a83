#pragma once
// Money amounts and quantities: 64-bit fixed point with four decimals (value x 10,000).
#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

class Decimal4 {
public:
    static constexpr int64_t Escala = 10000;

    constexpr Decimal4() = default;
    // Rounds half away from zero to four decimals.
    Decimal4(double v);  // NOLINT: implicit on purpose, the model is filled with literals
    Decimal4(int v) : bruto_(static_cast<int64_t>(v) * Escala) {}
    static constexpr Decimal4 DeBruto(int64_t bruto) { Decimal4 d; d.bruto_ = bruto; return d; }

    constexpr int64_t Bruto() const { return bruto_; }
    double ComoDouble() const { return static_cast<double>(bruto_) / Escala; }
    constexpr bool Zero() const { return bruto_ == 0; }

    // Fixed number of decimals (0..4), "." as point, rounded half away from zero.
    std::string Formatar(int casas) const;
    // Exact reading of a decimal text ("12", "-3.5", "0.12345" rounds to 4 decimals).
    static std::optional<Decimal4> Ler(std::string_view texto);

    friend constexpr Decimal4 operator+(Decimal4 a, Decimal4 b) { return DeBruto(a.bruto_ + b.bruto_); }
    friend constexpr Decimal4 operator-(Decimal4 a, Decimal4 b) { return DeBruto(a.bruto_ - b.bruto_); }
    Decimal4& operator+=(Decimal4 b) { bruto_ += b.bruto_; return *this; }
    friend constexpr bool operator==(Decimal4, Decimal4) = default;
    friend constexpr auto operator<=>(Decimal4, Decimal4) = default;

private:
    int64_t bruto_ = 0;
};

}  // namespace tkavlo::fiscal
