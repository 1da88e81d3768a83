/*
 * Turns free text into the form an XML field takes and supplies the UTF-8 primitives beneath that.
 * LimparTexto decodes one code point at a time with DecodificarUtf8, folds or re-encodes it, and
 * then normalises blanks and line breaks on the result. Escaping is a separate, later step: the
 * three Acrescentar functions differ in their replacement tables and share one copying loop.
 * Nothing is kept between calls, and the appending functions add to a string that the caller owns.
 */
#include "xml/limpeza.hpp"

#include <cstdint>

namespace tkavlo::fiscal {

int32_t DecodificarUtf8(std::string_view s, std::size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; return c; }
    int n = 0;
    int32_t cp = 0;
    // The lead byte gives the number of continuation bytes and the top bits of the code point. For
    // C3 A7, n is 1 and cp starts at 3; the loop then makes (3 << 6) | 0x27 = 0xE7.
    if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
    else { ++i; return -1; }
    // The last continuation byte sits at i + n, so a sequence cut off by the end of the text is
    // rejected before the loop reads past it.
    if (i + static_cast<std::size_t>(n) >= s.size()) { ++i; return -1; }
    for (int k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Advancing one byte, not n + 1, lets the byte that broke the sequence be decoded as a
        // start of its own.
        if ((d & 0xC0) != 0x80) { ++i; return -1; }
        cp = (cp << 6) | (d & 0x3F);
    }
    static const int32_t minimo[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values beyond Unicode. C1 81 would give 0x41, below
    // the 0x80 minimum for two bytes, so it is invalid and not another spelling of "A".
    if (cp < minimo[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return -1; }
    i += static_cast<std::size_t>(n) + 1;
    return cp;
}

void CodificarUtf8(std::string& d, int32_t cp) {
    if (cp < 0x80) {
        d += static_cast<char>(cp);
    } else if (cp < 0x800) {
        d += static_cast<char>(0xC0 | (cp >> 6));
        d += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        d += static_cast<char>(0xE0 | (cp >> 12));
        d += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        d += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        d += static_cast<char>(0xF0 | (cp >> 18));
        d += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        d += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        d += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool Utf8Valido(std::string_view s, std::size_t* pos) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            // ASCII bytes skip the decoder, which keeps the scan cheap for mostly plain text.
            ++i;
            continue;
        }
        std::size_t ini = i;
        if (DecodificarUtf8(s, i) < 0) {
            if (pos) *pos = ini;
            return false;
        }
    }
    return true;
}

namespace {
// Folding of Latin-1 letters (U+00C0..U+00FF), as the code page 1252 table does.
char Dobrar(int32_t cp) {
    // The ranges do not overlap, so the order of the tests does not matter. One byte comes back
    // per code point: a two-byte "ç" shrinks to "c".
    if (cp >= 0xC0 && cp <= 0xC6) return 'A';
    if (cp == 0xC7) return 'C';
    if (cp >= 0xC8 && cp <= 0xCB) return 'E';
    if (cp >= 0xCC && cp <= 0xCF) return 'I';
    if (cp == 0xD0) return 'D';
    if (cp == 0xD1) return 'N';
    if (cp >= 0xD2 && cp <= 0xD6) return 'O';
    if (cp == 0xD7) return 'x';
    if (cp == 0xD8 || cp == 0xF8) return '0';
    if (cp >= 0xD9 && cp <= 0xDC) return 'U';
    if (cp == 0xDD) return 'Y';
    if (cp == 0xDE || cp == 0xFE) return 'b';
    if (cp == 0xDF) return 'B';
    if (cp >= 0xE0 && cp <= 0xE6) return 'a';
    if (cp == 0xE7) return 'c';
    if (cp >= 0xE8 && cp <= 0xEB) return 'e';
    if (cp >= 0xEC && cp <= 0xEF) return 'i';
    if (cp == 0xF0 || (cp >= 0xF2 && cp <= 0xF6)) return 'o';
    if (cp == 0xF1) return 'n';
    if (cp == 0xF7) return '/';
    if (cp >= 0xF9 && cp <= 0xFC) return 'u';
    if (cp == 0xFD || cp == 0xFF) return 'y';
    return ' ';
}
}  // namespace

namespace {
// Text that cleaning would leave unchanged: printable ASCII, no blank runs, no blank at
// either end (the common case of codes, names and numbers).
bool JaLimpo(std::string_view s) {
    // One expression covers two cases: empty text counts as clean, while a blank at either end
    // does not.
    if (s.empty() || s.front() == ' ' || s.back() == ' ') return s.empty();
    char anterior = 0;
    for (char c : s) {
        // Bytes from 0x80 up fail whether char is signed (negative, below 32) or unsigned (above
        // 126).
        if (c < 32 || c > 126 || (c == ' ' && anterior == ' ')) return false;
        anterior = c;
    }
    return true;
}
}  // namespace

std::string LimparTexto(std::string_view s, bool retirarAcentos, bool retirarEspacos) {
    if (JaLimpo(s)) return std::string(s);
    // 1. folding / control characters
    std::string a;
    a.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        int32_t cp = DecodificarUtf8(s, i);
        // Line breaks survive this pass because the next one has to see CR and LF side by side to
        // count them as one break.
        if (cp == '\n' || cp == '\r' || (cp >= 32 && cp <= 126)) {
            a += static_cast<char>(cp);
        } else if (cp < 0 || cp < 32 || cp == 127 || (cp >= 0x80 && cp < 0xA0) || cp == 0xFFFE || cp == 0xFFFF) {
            a += ' ';
        } else if (retirarAcentos) {
            a += Dobrar(cp);
        } else {
            CodificarUtf8(a, cp);
        }
    }
    // 2. blank runs, 3. line breaks, 4. trim
    std::string b;
    b.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        // Looks at the output, not the input, so blanks made from control or unfoldable characters
        // collapse too. "A", CR, LF, two blanks, "B", blank becomes "A; B" once trimmed.
        if (c == ' ' && retirarEspacos && !b.empty() && b.back() == ' ') continue;
        if (c == '\r') {
            if (i + 1 < a.size() && a[i + 1] == '\n') ++i;
            b += ';';
        } else if (c == '\n') {
            b += ';';
        } else {
            b += c;
        }
    }
    if (!retirarEspacos) return b;
    std::size_t ini = b.find_first_not_of(' ');
    if (ini == std::string::npos) return {};
    std::size_t fim = b.find_last_not_of(' ');
    return b.substr(ini, fim - ini + 1);
}

namespace {
// Appends `s` with each character that `troca` gives a reference for replaced by it.
template <typename Troca>
void AcrescentarTrocando(std::string& d, std::string_view s, Troca troca) {
    // Marks the start of the run not yet copied, so unchanged text is appended in blocks. For
    // "a<b" it copies "a", adds the reference, moves to 2, and the final append writes "b".
    std::size_t inicio = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char* ref = troca(s[i]);
        if (!ref) continue;
        d.append(s.data() + inicio, i - inicio);
        d += ref;
        inicio = i + 1;
    }
    d.append(s.data() + inicio, s.size() - inicio);
}
}  // namespace

// An "&" is replaced even when it already begins a reference, so text must pass through here once:
// "&lt;" would come out as "&amp;lt;".
void AcrescentarEscapado(std::string& d, std::string_view s) {
    AcrescentarTrocando(d, s, [](char c) -> const char* {
        switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            case '"': return "&quot;";
            case '\'': return "&#39;";
            default: return nullptr;
        }
    });
}

void AcrescentarTextoCanonico(std::string& d, std::string_view s) {
    AcrescentarTrocando(d, s, [](char c) -> const char* {
        switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '>': return "&gt;";
            case '\r': return "&#xD;";
            default: return nullptr;
        }
    });
}

void AcrescentarAtributoCanonico(std::string& d, std::string_view s) {
    AcrescentarTrocando(d, s, [](char c) -> const char* {
        switch (c) {
            case '&': return "&amp;";
            case '<': return "&lt;";
            case '"': return "&quot;";
            case '\t': return "&#x9;";
            case '\n': return "&#xA;";
            case '\r': return "&#xD;";
            default: return nullptr;
        }
    });
}

std::string EscaparXml(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 16);
    AcrescentarEscapado(r, s);
    return r;
}

}  // namespace tkavlo::fiscal
