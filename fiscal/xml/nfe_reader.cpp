/*
 * Brings the raw bytes of a document to one known form before parsing, and cuts a text holding
 * several documents into pieces. PrepararTextoXml settles the encoding in steps, first the byte
 * order mark, then the declared name, then a UTF-8 check of the body, and puts its own declaration
 * in place of the one it found. HTML letter entities are decoded last, on text already checked.
 * SepararDocumentos relies on plain string searches and does not test whether the XML is well
 * formed.
 */
#include "xml/nfe_reader.hpp"

#include <iconv.h>

#include <cstring>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "xml/limpeza.hpp"

namespace tkavlo::fiscal {

namespace {

const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Converter(std::string_view bytes, const std::string& de) {
    iconv_t cd = iconv_open("UTF-8", de.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw EFiscalError("Codificação de caracteres não suportada: \"" + de + "\"");
    // Four output bytes per input byte plus a margin leave room for the growth to UTF-8. If the
    // buffer did run out, iconv would return -1 and the text would be reported as invalid for the
    // encoding.
    std::string saida(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = saida.data();
    std::size_t outLeft = saida.size();
    std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        throw EFiscalError("Conteúdo do XML inválido para a codificação \"" + de + "\"");
    // iconv lowers outLeft as it writes, so what remains is the unused tail to cut off.
    saida.resize(saida.size() - outLeft);
    return saida;
}

// Encoding named in a leading declaration, "" when none.
std::string EncodingDeclarado(std::string_view t, std::size_t& fimDeclaracao) {
    fimDeclaracao = 0;
    if (!IniciaCom(t, "<?xml")) return {};
    std::size_t fim = t.find("?>");
    if (fim == std::string_view::npos) return {};
    // Set before the encoding is looked for, so a declaration that names none is still skipped by
    // the caller.
    fimDeclaracao = fim + 2;
    std::string_view d = t.substr(0, fim);
    std::size_t p = d.find("encoding");
    if (p == std::string_view::npos) return {};
    p = d.find_first_of("\"'", p);
    if (p == std::string_view::npos) return {};
    // Searches for the same quote character that opened the value, since XML allows either kind.
    std::size_t q = d.find(d[p], p + 1);
    if (q == std::string_view::npos) return {};
    return std::string(d.substr(p + 1, q - p - 1));
}

struct Entidade {
    const char* nome;
    int32_t cp;
};
// HTML named letters that some software writes into NF-e texts (not defined in XML).
constexpr Entidade kEntidades[] = {
    {"aacute", 0xE1}, {"Aacute", 0xC1}, {"eacute", 0xE9}, {"Eacute", 0xC9}, {"iacute", 0xED}, {"Iacute", 0xCD},
    {"oacute", 0xF3}, {"Oacute", 0xD3}, {"uacute", 0xFA}, {"Uacute", 0xDA}, {"agrave", 0xE0}, {"Agrave", 0xC0},
    {"acirc", 0xE2},  {"Acirc", 0xC2},  {"ecirc", 0xEA},  {"Ecirc", 0xCA},  {"ocirc", 0xF4},  {"Ocirc", 0xD4},
    {"atilde", 0xE3}, {"Atilde", 0xC3}, {"otilde", 0xF5}, {"Otilde", 0xD5}, {"uuml", 0xFC},   {"Uuml", 0xDC},
    {"ccedil", 0xE7}, {"Ccedil", 0xC7},
};

std::string DecodificarEntidadesHtml(std::string t) {
    if (t.find('&') == std::string::npos) return t;
    std::string r;
    r.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == '&') {
            std::size_t fim = t.find(';', i);
            // Bounds the name to seven characters; the longest in the table has six, as in
            // "&aacute;", where fim - i is 7. A lone "&" far from any ";" is thus copied as it
            // stands, and so are names not in the table, such as "&amp;".
            if (fim != std::string::npos && fim - i <= 8) {
                std::string_view nome(t.data() + i + 1, fim - i - 1);
                bool achou = false;
                for (const auto& e : kEntidades)
                    if (nome == e.nome) {
                        CodificarUtf8(r, e.cp);
                        achou = true;
                        break;
                    }
                if (achou) {
                    i = fim + 1;
                    continue;
                }
            }
        }
        r += t[i++];
    }
    return r;
}

}  // namespace

std::string PrepararTextoXml(std::string_view b) {
    if (b.size() > kTamanhoMaximoXml)
        throw EFiscalError("Arquivo XML muito grande (" + std::to_string(b.size() / (1024 * 1024)) +
                           " MB). O tamanho máximo aceito é de " + std::to_string(kTamanhoMaximoXml / (1024 * 1024)) +
                           " MB");
    std::string t;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
        t = Converter(b.substr(2), "UTF-16LE");
    else if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF)
        t = Converter(b.substr(2), "UTF-16BE");
    else if (b.size() >= 3 && IniciaCom(b, "\xEF\xBB\xBF"))
        t = std::string(b.substr(3));
    else
        t = std::string(b);
    std::size_t ini = t.find_first_not_of(" \t\r\n");
    // Blank input yields the declaration alone instead of an error; LerNFe then fails on it for
    // lack of a root element.
    if (ini == std::string::npos) return kDeclaracao;
    t.erase(0, ini);
    std::size_t fimDecl = 0;
    std::string enc = Maiusculas(EncodingDeclarado(t, fimDecl));
    // "UTF-16" is skipped because text that came with a byte order mark is already UTF-8 here,
    // although its declaration still carries the old name.
    if (!enc.empty() && enc != "UTF-8" && enc != "UTF8" && enc != "UTF-16") {
        t = Converter(std::string_view(t).substr(fimDecl), enc);
        // The converted text no longer contains the declaration, so a stale offset would cut into
        // the document itself.
        fimDecl = 0;
    }
    std::string corpo = t.substr(fimDecl);
    // A null byte is valid UTF-8 and would pass the check below, hence its own test.
    if (std::size_t nulo = corpo.find('\0'); nulo != std::string::npos)
        throw EFiscalError("XML inválido: caractere nulo na posição " + std::to_string(nulo + fimDecl));
    std::size_t pos = 0;
    // Adding fimDecl makes the position count from the start of the declaration. Blanks trimmed
    // from the front are not included, and after a conversion the count starts at the body.
    if (!Utf8Valido(corpo, &pos))
        throw EFiscalError("O XML não está codificado em UTF-8 (byte inválido na posição " + std::to_string(pos + fimDecl) +
                           "). Informe a codificação na declaração <?xml ... encoding=...?>");
    // Decoding the entities after the check means the reported positions refer to the text before
    // any replacement shortened it.
    return kDeclaracao + DecodificarEntidadesHtml(std::move(corpo));
}

// Text without "</NFe>" gives an empty list, and whatever follows the last cut is not returned.
std::vector<std::string> SepararDocumentos(std::string_view t) {
    std::vector<std::string> pecas;
    const std::string_view fimNFe = "</NFe>";
    for (;;) {
        const void* achado = memmem(t.data(), t.size(), fimNFe.data(), fimNFe.size());
        if (!achado) break;
        std::size_t p = static_cast<std::size_t>(static_cast<const char*>(achado) - t.data());
        std::size_t corte = p + fimNFe.size();
        // the protocol follows the NFe inside nfeProc: keep it with this document
        std::size_t resto = t.find_first_not_of(" \t\r\n", corte);
        if (resto != std::string_view::npos && t.substr(resto, 8) == "<protNFe") {
            for (std::string_view fim : {std::string_view("</nfeProc>"), std::string_view("</procNFe>")}) {
                std::size_t q = t.find(fim, resto);
                std::size_t proxima = t.find("<NFe", resto);
                // A closing tag counts if it comes before the next "<NFe"; otherwise it belongs to
                // a later document and would swallow that one. When neither tag qualifies, the cut
                // stays right after "</NFe>".
                if (q != std::string_view::npos && (proxima == std::string_view::npos || q < proxima)) {
                    corte = q + fim.size();
                    break;
                }
            }
        }
        std::string peca = Trim(t.substr(0, corte));
        // drop any declaration in front of the piece
        while (IniciaCom(peca, "<?xml")) {
            std::size_t f = peca.find("?>");
            // A declaration without its end empties the piece, which also ends the loop.
            peca = f == std::string::npos ? std::string() : Trim(std::string_view(peca).substr(f + 2));
        }
        pecas.push_back(std::move(peca));
        // Continues behind the cut, so the next search cannot find the same closing tag again.
        t = t.substr(corte);
    }
    return pecas;
}

}  // namespace tkavlo::fiscal
