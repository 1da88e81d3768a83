#include "core/inscricao_estadual.hpp"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "core/texto.hpp"

namespace tkavlo::fiscal {

namespace {

using Digitos = std::string;

int Dig(const Digitos& d, std::size_t i) { return d[i] - '0'; }

// Weighted sum of the first weights.size() digits starting at `inicio`.
int Soma(const Digitos& d, std::initializer_list<int> pesos, std::size_t inicio = 0) {
    int s = 0;
    std::size_t i = inicio;
    for (int p : pesos) s += Dig(d, i++) * p;
    return s;
}

// Weights n, n-1, ..., 2 over the first n-1 digits.
int SomaDecrescente(const Digitos& d, int primeiroPeso, std::size_t inicio = 0) {
    int s = 0;
    for (int p = primeiroPeso, i = static_cast<int>(inicio); p >= 2; --p, ++i) s += Dig(d, i) * p;
    return s;
}

// 11 minus the remainder; 10 and 11 become 0.
int Mod11Zero(int soma) {
    int dv = 11 - soma % 11;
    return dv >= 10 ? 0 : dv;
}

bool Confere(const Digitos& d, std::size_t pos, int dv) { return Dig(d, pos) == dv; }

bool Prefixo(const Digitos& d, std::initializer_list<const char*> prefixos) {
    for (const char* p : prefixos)
        if (IniciaCom(d, p)) return true;
    return false;
}

// The common shape: 9 digits, weights 9..2, 11 minus the remainder (10 and 11 give 0).
bool NoveDigitosMod11(const Digitos& d) { return d.size() == 9 && Confere(d, 8, Mod11Zero(SomaDecrescente(d, 9))); }

// Acre and the Federal District: 13 digits after a fixed prefix, two modulus-11 digits.
bool TrezeDigitos(const Digitos& d, const char* prefixo) {
    if (d.size() != 13 || !IniciaCom(d, prefixo)) return false;
    return Confere(d, 11, Mod11Zero(Soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 12, Mod11Zero(Soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool AL(const Digitos& d) {
    if (d.size() != 9 || !IniciaCom(d, "24")) return false;
    int dv = SomaDecrescente(d, 9) * 10 % 11;
    return Confere(d, 8, dv == 10 ? 0 : dv);
}

bool AP(const Digitos& d) {
    if (d.size() != 9 || !IniciaCom(d, "03")) return false;
    const long numero = std::stol(d.substr(0, 8));
    int p = 0, dAlt = 0;
    if (numero <= 3017000) {
        p = 5;
    } else if (numero <= 3019022) {
        p = 9;
        dAlt = 1;
    }
    int dv = 11 - (p + SomaDecrescente(d, 9)) % 11;
    if (dv == 10) dv = 0;
    if (dv == 11) dv = dAlt;
    return Confere(d, 8, dv);
}

bool AM(const Digitos& d) {
    if (d.size() != 9) return false;
    const int soma = SomaDecrescente(d, 9);
    const int dv = soma < 11 ? 11 - soma : (soma % 11 <= 1 ? 0 : 11 - soma % 11);
    return Confere(d, 8, dv);
}

// Bahia: 8 or 9 digits, two check digits at the end, the second computed first. The first
// digit (8 digits) or the second (9 digits) chooses modulus 10 or 11.
bool BA(const Digitos& d) {
    if (d.size() != 8 && d.size() != 9) return false;
    const std::size_t n = d.size() - 2;  // digits before the check digits
    const char teste = d.size() == 8 ? d[0] : d[1];
    const bool mod10 = teste != '6' && teste != '7' && teste != '9';
    auto digito = [&](const Digitos& base, std::size_t tamanho) {
        int soma = 0;
        for (std::size_t i = 0; i < tamanho; ++i) soma += Dig(base, i) * static_cast<int>(tamanho + 1 - i);
        if (mod10) {
            const int r = soma % 10;
            return r == 0 ? 0 : 10 - r;
        }
        const int r = soma % 11;
        return r < 2 ? 0 : 11 - r;
    };
    const int segundo = digito(d, n);
    if (!Confere(d, n + 1, segundo)) return false;
    Digitos comSegundo = d.substr(0, n) + d[n + 1];
    return Confere(d, n, digito(comSegundo, n + 1));
}

bool AC(const Digitos& d) { return TrezeDigitos(d, "01"); }
bool DF(const Digitos& d) { return TrezeDigitos(d, "07"); }

bool GO(const Digitos& d) {
    if (d.size() != 9 || !Prefixo(d, {"10", "11", "15", "20", "21", "22", "23", "24", "25", "26", "27", "28", "29"}))
        return false;
    const std::string base = d.substr(0, 8);
    if (base == "11094402") return d[8] == '0' || d[8] == '1';
    const int r = SomaDecrescente(d, 9) % 11;
    const long numero = std::stol(base);
    int dv = 11 - r;
    if (r == 0) dv = 0;
    if (r == 1) dv = (numero >= 10103105 && numero <= 10119997) ? 1 : 0;
    return Confere(d, 8, dv);
}

bool MT(const Digitos& entrada) {
    if (entrada.size() > 11) return false;
    const Digitos d = PadEsquerda(entrada, 11);
    return Confere(d, 10, Mod11Zero(Soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool MS(const Digitos& d) {
    if (d.size() != 9 || !Prefixo(d, {"28", "50"})) return false;
    const int r = SomaDecrescente(d, 9) % 11;
    const int t = 11 - r;
    return Confere(d, 8, r == 0 || t > 9 ? 0 : t);
}

// Minas Gerais: 13 digits. The first check digit doubles every other digit of the number
// with a 0 after the municipality code and completes the sum of the resulting digits to
// the next ten; the second is modulus 11.
bool MG(const Digitos& d) {
    if (d.size() != 13) return false;
    const Digitos comZero = d.substr(0, 3) + "0" + d.substr(3, 8);
    int soma = 0;
    for (std::size_t i = 0; i < comZero.size(); ++i) {
        const int produto = Dig(comZero, i) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    const int primeiro = (10 - soma % 10) % 10;
    if (!Confere(d, 11, primeiro)) return false;
    return Confere(d, 12, Mod11Zero(Soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})));
}

bool PA(const Digitos& d) { return IniciaCom(d, "15") && NoveDigitosMod11(d); }
bool MA(const Digitos& d) { return IniciaCom(d, "12") && NoveDigitosMod11(d); }

bool PR(const Digitos& d) {
    if (d.size() != 10) return false;
    return Confere(d, 8, Mod11Zero(Soma(d, {3, 2, 7, 6, 5, 4, 3, 2}))) &&
           Confere(d, 9, Mod11Zero(Soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})));
}

// Pernambuco: the 9-digit e-Fisco number (two check digits) or the older 14-digit CACEPE.
bool PE(const Digitos& d) {
    if (d.size() == 9)
        return Confere(d, 7, Mod11Zero(SomaDecrescente(d, 8))) && Confere(d, 8, Mod11Zero(SomaDecrescente(d, 9)));
    if (d.size() != 14) return false;
    int dv = 11 - Soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    if (dv > 9) dv -= 10;
    return Confere(d, 13, dv);
}

bool RJ(const Digitos& d) { return d.size() == 8 && Confere(d, 7, Mod11Zero(Soma(d, {2, 7, 6, 5, 4, 3, 2}))); }

bool RN(const Digitos& d) {
    if ((d.size() != 9 && d.size() != 10) || !IniciaCom(d, "20")) return false;
    const std::size_t n = d.size() - 1;
    int dv = SomaDecrescente(d, static_cast<int>(n) + 1) * 10 % 11;
    return Confere(d, n, dv == 10 ? 0 : dv);
}

bool RS(const Digitos& d) { return d.size() == 10 && Confere(d, 9, Mod11Zero(Soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2}))); }

// Rondônia: 14 digits since 2000; the older 9 digits skip the 3-digit municipality code.
bool RO(const Digitos& d) {
    int soma = 0;
    std::size_t pos = 0;
    if (d.size() == 14) {
        soma = Soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
        pos = 13;
    } else if (d.size() == 9) {
        soma = Soma(d, {6, 5, 4, 3, 2}, 3);
        pos = 8;
    } else {
        return false;
    }
    int dv = 11 - soma % 11;
    if (dv >= 10) dv -= 10;
    return Confere(d, pos, dv);
}

bool RR(const Digitos& d) {
    if (d.size() != 9 || !IniciaCom(d, "24")) return false;
    return Confere(d, 8, Soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9);
}

// São Paulo: 12 digits with check digits at positions 9 and 12 (each the last digit of the
// remainder by 11), or a rural producer "P" + 12 digits with one check digit at position 9.
bool SP(const Digitos& d, bool rural) {
    if (rural) return d.size() == 12 && Confere(d, 8, Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10);
    return d.size() == 12 && Confere(d, 8, Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10) &&
           Confere(d, 11, Soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10);
}

// Tocantins: 9 digits, or the older 11 whose third and fourth digits (01, 02, 03 or 99)
// stay out of the computation.
bool TO(const Digitos& d) {
    if (d.size() == 11) {
        const std::string tipo = d.substr(2, 2);
        if (tipo != "01" && tipo != "02" && tipo != "03" && tipo != "99") return false;
        return TO(d.substr(0, 2) + d.substr(4));
    }
    return NoveDigitosMod11(d);
}

}  // namespace

bool ValidarIE(std::string_view ie, std::string_view uf) {
    const std::string texto = Maiusculas(Trim(ie));
    const std::string sigla = Maiusculas(Trim(uf));
    const bool rural = sigla == "SP" && IniciaCom(texto, "P");
    const Digitos d = SomenteNumeros(texto);
    // Only digits and the usual punctuation are accepted around them.
    for (char c : rural ? texto.substr(1) : texto)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '/' && c != ' ') return false;
    if (d.empty()) return false;
    static const std::map<std::string, std::function<bool(const Digitos&)>> regras{
        {"AC", AC}, {"AL", AL}, {"AP", AP}, {"AM", AM}, {"BA", BA}, {"CE", NoveDigitosMod11}, {"DF", DF},
        {"ES", NoveDigitosMod11}, {"GO", GO}, {"MA", MA}, {"MT", MT}, {"MS", MS}, {"MG", MG}, {"PA", PA},
        {"PB", NoveDigitosMod11}, {"PR", PR}, {"PE", PE}, {"PI", NoveDigitosMod11}, {"RJ", RJ}, {"RN", RN},
        {"RS", RS}, {"RO", RO}, {"RR", RR}, {"SC", NoveDigitosMod11}, {"SE", NoveDigitosMod11},
        {"TO", TO}};
    if (sigla == "SP") return SP(d, rural);
    const auto regra = regras.find(sigla);
    return regra != regras.end() && regra->second(d);
}

}  // namespace tkavlo::fiscal
