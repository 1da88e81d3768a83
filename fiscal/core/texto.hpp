#pragma once
// Small text helpers shared by the engine (digits, padding, trimming, number formats).
#include <cstdint>
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

std::string SomenteNumeros(std::string_view s);
// Digits and ASCII letters, letters in capitals; the rest (mask punctuation, spaces) dropped.
// The form of an alphanumeric CNPJ and of an access key that carries one.
std::string SomenteAlfanumericos(std::string_view s);
bool SoNumeros(std::string_view s);  // true for a non-empty text of ASCII digits only
std::string Trim(std::string_view s);
std::string Maiusculas(std::string_view s);
std::string PadEsquerda(std::string_view s, std::size_t largura, char c = '0');
// Integer value of a digit text; std::nullopt-like behaviour: returns `padrao` for
// non-numeric or out-of-range text.
int64_t StrToInt64Def(std::string_view s, int64_t padrao);
// Fixed decimals with "." and no thousands separator (rounds the binary value).
std::string FormatarDouble(double v, int casas);
bool IniciaCom(std::string_view s, std::string_view prefixo);
bool ContemTexto(std::string_view s, std::string_view parte);
// Number of Unicode code points of a UTF-8 text (invalid bytes count as one each).
std::size_t TamanhoUtf8(std::string_view s);

}  // namespace tkavlo::fiscal
