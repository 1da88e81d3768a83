/*
 * Builds, splits and validates the 44-character access key. GerarChaveAcesso joins fixed-width
 * fields and appends the Modulo11 digit. Validation goes the other way: ChaveDe normalises the
 * text, then MotivoChaveInvalida tests format, check digit and decomposed fields in turn. Both
 * directions rely on the same column positions, so a width changed in one must change in the
 * other.
 */
#include "key/chave.hpp"

#include <array>
#include <cstdio>
#include <random>

#include "core/documento.hpp"
#include "core/texto.hpp"
#include "core/uf.hpp"

namespace tkavlo::fiscal {

namespace {
// Compared as numbers, so 1234567 covers the code written 01234567.
constexpr std::array<int64_t, 20> kCNFProibidos{
    0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
    12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

// Seeded once per thread, on first use; being thread_local it needs no lock.
std::mt19937_64& Gerador() {
    thread_local std::mt19937_64 g{[] {
        std::random_device rd;
        std::seed_seq seq{rd(), rd(), rd(), rd()};
        return std::mt19937_64(seq);
    }()};
    return g;
}

// Negative values are written as 0. With largura 3, 7 gives "007" and 1234 gives "234".
std::string Zeros(int64_t v, int largura) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", largura, static_cast<long long>(v < 0 ? 0 : v));
    std::string s = b;
    // a value wider than its field keeps its rightmost digits, so the key stays 44 long
    return s.size() > static_cast<std::size_t>(largura) ? s.substr(s.size() - static_cast<std::size_t>(largura)) : s;
}
}  // namespace

bool CNFProibido(int64_t cNF) {
    for (int64_t p : kCNFProibidos)
        if (p == cNF) return true;
    return false;
}

// Redraws until a value passes, so sorteio must eventually return one that is neither nNF nor
// forbidden, or the loop does not end.
int64_t SortearCNF(int64_t nNF, const std::function<int64_t()>& sorteio) {
    for (;;) {
        int64_t c = sorteio();
        if (c != nNF && !CNFProibido(c)) return c;
    }
}

int64_t SortearCNF(int64_t nNF) {
    std::uniform_int_distribution<int64_t> dist(0, 99'999'998);
    return SortearCNF(nNF, [&] { return dist(Gerador()); });
}

// A skipped character does not advance the weight. For "12" the sum is 2*2 + 1*3 = 7, and 11 - 7
// gives '4'. Remainders 0 and 1 give '0', because 11 and 10 do not fit one digit.
char Modulo11(std::string_view digitos, int pesoInicial, int pesoFinal) {
    int soma = 0, peso = pesoInicial;
    for (std::size_t i = digitos.size(); i-- > 0;) {
        char c = digitos[i];
        if ((c < '0' || c > '9') && (c < 'A' || c > 'Z')) continue;
        soma += ValorCaractereDV(c) * peso;
        peso = peso >= pesoFinal ? pesoInicial : peso + 1;
    }
    int r = soma % 11;
    return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

std::string GerarChaveAcesso(int cUF, const DataHora& dEmi, std::string_view cnpjCpf, int serie, int site,
                             int modelo, int64_t cNF, int tpEmis, int64_t nNF) {
    // -1 becomes 0 first so that it reaches the draw below; lower values become 0 without it.
    if (cNF == -1) cNF = 0;
    if (cNF < -1) {
        cNF = 0;
    } else if (cNF == 0) {
        cNF = SortearCNF(nNF);
    }
    // Both forms are eight characters: site 3 with cNF 1234567 gives "31234567".
    std::string codigo = site >= 0 ? Zeros(site, 1) + Zeros(cNF, 7) : Zeros(cNF, 8);
    std::string doc = SomenteAlfanumericos(cnpjCpf);
    doc = doc.size() > 14 ? doc.substr(doc.size() - 14) : PadEsquerda(doc, 14);
    std::string chave = Zeros(cUF, 2) + Zeros(dEmi.ano % 100, 2) + Zeros(dEmi.mes, 2) + doc + Zeros(modelo, 2) +
                        Zeros(serie, 3) + Zeros(nNF, 9) + Zeros(tpEmis, 1) + codigo;
    return chave + Modulo11(chave);
}

std::string ChaveDe(std::string_view texto) {
    std::string t = Trim(texto);
    // The prefix must go before the filter below, which keeps letters and would leave 47
    // characters.
    if (t.size() >= 3 && Maiusculas(t.substr(0, 3)) == "NFE") t.erase(0, 3);
    return SomenteAlfanumericos(t);
}

bool FormatoChave(std::string_view c) {
    if (c.size() != 44) return false;
    for (std::size_t i = 0; i < c.size(); ++i) {
        const bool letraPermitida = i >= 6 && i < 18;  // the issuer CNPJ's root and branch
        if (!(c[i] >= '0' && c[i] <= '9') && !(letraPermitida && c[i] >= 'A' && c[i] <= 'Z')) return false;
    }
    return true;
}

PartesChave DecomporChave(std::string_view c) {
    PartesChave p;
    if (!FormatoChave(c)) return p;
    // Takes one-based positions, as in the layout table, while the documento substr below is
    // zero-based.
    auto n = [&](std::size_t pos, std::size_t len) { return StrToInt64Def(c.substr(pos - 1, len), 0); };
    p.cUF = static_cast<int>(n(1, 2));
    p.ano = static_cast<int>(n(3, 2));
    p.mes = static_cast<int>(n(5, 2));
    p.documento = std::string(c.substr(6, 14));
    p.modelo = static_cast<int>(n(21, 2));
    p.serie = static_cast<int>(n(23, 3));
    p.nNF = n(26, 9);
    p.tpEmis = static_cast<int>(n(35, 1));
    p.cNF = n(36, 8);
    p.cDV = static_cast<int>(n(44, 1));
    return p;
}

std::string MotivoChaveInvalida(std::string_view chave) {
    std::string c = ChaveDe(chave);
    if (c.size() != 44)
        return "A chave deve ter 44 dígitos (encontrados " + std::to_string(c.size()) + ")";
    if (!FormatoChave(c)) return "A chave só admite letras nas posições 7 a 18 (CNPJ do emitente)";
    char dv = Modulo11(std::string_view(c).substr(0, 43));
    if (dv != c[43])
        return std::string("Dígito verificador inválido: esperado ") + dv + ", informado " + c[43];
    PartesChave p = DecomporChave(c);
    if (!UFCodigoValido(p.cUF)) return "Código de UF inválido: " + c.substr(0, 2);
    if (p.mes < 1 || p.mes > 12) return "Mês de emissão inválido: " + c.substr(4, 2);
    // c[29] is position 30, the fifth digit of nNF. A CPF fills the last 11 of the 14 document
    // characters, hence the offset 9 below.
    bool cpf = (p.modelo == 55 || p.modelo == 65) &&
               ((p.serie >= 910 && p.serie <= 969) || (p.tpEmis == 3 && c[29] == '2'));
    if (cpf) return ValidarCPF(std::string_view(c).substr(9, 11)) ? "" : "CPF do emitente inválido: " + c.substr(9, 11);
    return ValidarCNPJ(p.documento) ? "" : "CNPJ do emitente inválido: " + p.documento;
}

bool ValidarChave(std::string_view chave) { return MotivoChaveInvalida(chave).empty(); }

}  // namespace tkavlo::fiscal
