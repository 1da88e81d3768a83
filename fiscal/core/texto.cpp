/*
 * Builds new strings and values from text views, byte by byte, leaving the input as it was. Digit
 * and letter filters compare ASCII ranges directly and so ignore the locale, while trimming and
 * capitalising go through the C library.
 */
#include "core/texto.hpp"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace tkavlo::fiscal {

std::string SomenteNumeros(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s)
        if (c >= '0' && c <= '9') r += c;
    return r;
}

std::string SomenteAlfanumericos(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) r += c;
    }
    return r;
}

bool SoNumeros(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string Trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

std::string Maiusculas(std::string_view s) {
    std::string r(s);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // UTF-8 bytes can be where char is signed.
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

std::string PadEsquerda(std::string_view s, std::size_t largura, char c) {
    if (s.size() >= largura) return std::string(s);
    return std::string(largura - s.size(), c) + std::string(s);
}

int64_t StrToInt64Def(std::string_view s, int64_t padrao) {
    std::string t = Trim(s);
    int64_t v = 0;
    const char* ini = t.data();
    // from_chars takes no leading plus, so it is stepped over: "+12" gives 12, while "12x" leaves
    // a rest and gives `padrao`.
    if (!t.empty() && t[0] == '+') ++ini;
    auto [p, ec] = std::from_chars(ini, t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return padrao;
    return v;
}

std::string FormatarDouble(double v, int casas) {
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%.*f", casas, v);
    // snprintf returns the length the full text needs, so 64 or more means it was cut short.
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) return "0";
    std::string r(buf, static_cast<std::size_t>(n));
    // "-0.00" is written as "0.00"
    if (r[0] == '-' && r.find_first_not_of("-0.") == std::string::npos) r.erase(0, 1);
    return r;
}

bool IniciaCom(std::string_view s, std::string_view prefixo) {
    return s.substr(0, prefixo.size()) == prefixo;
}

bool ContemTexto(std::string_view s, std::string_view parte) {
    return s.find(parte) != std::string_view::npos;
}

// Continuation bytes look like 10xxxxxx and are skipped: "ção" has 5 bytes and counts 3.
std::size_t TamanhoUtf8(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace tkavlo::fiscal
