/*
 * Builds the control bytes that set a receipt printer's styles, alignment, cutting, line spacing
 * and code page. `de` fills a table for one command set and leaves a field empty where that set
 * has no entry, so callers can append fields without testing them. `qrCode` wraps data in the
 * set's own QR framing, and `numeroPaginaCodigo` gives the byte that completes the `paginaCodigo`
 * prefix. Nothing here keeps state or talks to a device.
 */
#include "ComandosImpressora.h"

namespace tkavlo::tef {

namespace {
// Takes unsigned bytes so that 0x81 in Daruma's QR command fits the braces without a narrowing
// error. Appending byte by byte also keeps the zeros that a C string would end at.
QByteArray b(std::initializer_list<unsigned char> bytes)
{
    QByteArray out;
    for (unsigned char c : bytes)
        out.append(static_cast<char>(c));
    return out;
}
constexpr unsigned char ESC = 0x1B, GS = 0x1D;
} // namespace

ComandosImpressora ComandosImpressora::de(ConjuntoComandos conjunto)
{
    ComandosImpressora c;
    switch (conjunto) {
    case ConjuntoComandos::Texto:
        break;
    case ConjuntoComandos::EscPos: // Epson ESC/POS
        c.zera = b({ESC, '@'});
        c.negritoLiga = b({ESC, 'E', 1});
        c.negritoDesliga = b({ESC, 'E', 0});
        // The high four bits choose the width and the low four the height, so 0x10 doubles the
        // width alone.
        c.expandidoLiga = b({GS, '!', 0x10});
        c.expandidoDesliga = b({GS, '!', 0x00});
        c.condensadoLiga = b({ESC, 'M', 1});
        c.condensadoDesliga = b({ESC, 'M', 0});
        c.invertidoLiga = b({GS, 'B', 1});
        c.invertidoDesliga = b({GS, 'B', 0});
        c.sublinhadoLiga = b({ESC, '-', 1});
        c.sublinhadoDesliga = b({ESC, '-', 0});
        c.centraliza = b({ESC, 'a', 1});
        c.alinhaEsquerda = b({ESC, 'a', 0});
        c.corteParcial = b({GS, 'V', 1});
        c.corteTotal = b({GS, 'V', 0});
        c.espacoLinhas = b({ESC, '3'});
        c.paginaCodigo = b({ESC, 't'});
        break;
    case ConjuntoComandos::EscBema: // Bematech ESC/Bema
        c.zera = b({ESC, '@'});
        c.negritoLiga = b({ESC, 'E'});
        c.negritoDesliga = b({ESC, 'F'});
        c.expandidoLiga = b({ESC, 'W', 1});
        c.expandidoDesliga = b({ESC, 'W', 0});
        c.condensadoLiga = b({0x0F});
        c.condensadoDesliga = b({0x12});
        c.invertidoLiga = b({GS, 'B', 1});
        c.invertidoDesliga = b({GS, 'B', 0});
        c.sublinhadoLiga = b({ESC, '-', 1});
        c.sublinhadoDesliga = b({ESC, '-', 0});
        c.italicoLiga = b({ESC, '4'});
        c.italicoDesliga = b({ESC, '5'});
        c.centraliza = b({ESC, 'a', 1});
        c.alinhaEsquerda = b({ESC, 'a', 0});
        c.corteParcial = b({ESC, 'm'});
        c.corteTotal = b({ESC, 'w'});
        c.espacoLinhas = b({ESC, '3'});
        c.paginaCodigo = b({ESC, 't'});
        break;
    case ConjuntoComandos::Daruma:
        c.zera = b({ESC, '@'});
        c.negritoLiga = b({ESC, 'E'});
        c.negritoDesliga = b({ESC, 'F'});
        c.expandidoLiga = b({ESC, 'W', 1});
        c.expandidoDesliga = b({ESC, 'W', 0});
        c.condensadoLiga = b({ESC, 0x0F});
        c.condensadoDesliga = b({0x12});
        c.sublinhadoLiga = b({ESC, '-', 1});
        c.sublinhadoDesliga = b({ESC, '-', 0});
        c.italicoLiga = b({ESC, '4', 1});
        c.italicoDesliga = b({ESC, '4', 0});
        c.centraliza = b({ESC, 'j', 1});
        c.alinhaEsquerda = b({ESC, 'j', 0});
        // Both cuts carry the same bytes in this set, so the partial and total cut tags act alike.
        c.corteParcial = b({ESC, 'm'});
        c.corteTotal = b({ESC, 'm'});
        c.espacoLinhas = b({ESC, '3'});
        c.paginaCodigo = b({ESC, 't'});
        break;
    }
    return c;
}

QByteArray ComandosImpressora::qrCode(ConjuntoComandos conjunto, const QByteArray &dados, int largura)
{
    // Counts bytes, not characters: an accented letter in UTF-8 data adds two.
    const int n = static_cast<int>(dados.size());
    // Lengths travel as two bytes, low one first: 300 is 0x2C then 0x01. The length must therefore
    // fit in 16 bits.
    const auto lo = [](int v) { return static_cast<unsigned char>(v & 0xFF); };
    const auto hi = [](int v) { return static_cast<unsigned char>((v >> 8) & 0xFF); };
    // A width of 0, as from text that is no number, becomes 1, and 20 becomes 16.
    const unsigned char modulo = static_cast<unsigned char>(qBound(1, largura, 16));
    switch (conjunto) {
    case ConjuntoComandos::Texto:
        return {};
    case ConjuntoComandos::EscPos: // GS ( k: model 2, module size, level M, store, print
        // The two bytes after each 'k' count what follows them, hence n + 3 for '1', 'P', '0' and
        // the data. The print command goes last because it prints the symbol stored just before.
        return b({GS, '(', 'k', 4, 0, '1', 'A', '2', 0}) + b({GS, '(', 'k', 3, 0, '1', 'C', modulo})
               + b({GS, '(', 'k', 3, 0, '1', 'E', '1'}) + b({GS, '(', 'k', lo(n + 3), hi(n + 3), '1', 'P', '0'})
               + dados + b({GS, '(', 'k', 3, 0, '1', 'Q', '0'});
    case ConjuntoComandos::EscBema: // GS k Q: level, module size, version auto, byte mode, length
        // The length here is the data alone, unlike Daruma's, which also counts the module and
        // level bytes.
        return b({GS, 'k', 'Q', 2, modulo, 0, 1, lo(n), hi(n)}) + dados;
    case ConjuntoComandos::Daruma: // ESC 0x81: length of data + 2, module size, level
        return b({ESC, 0x81, lo(n + 2), hi(n + 2), modulo, 'M'}) + dados;
    }
    return {};
}

int ComandosImpressora::numeroPaginaCodigo(TPosPaginaCodigo pagina)
{
    switch (pagina) {
    case pc437: return 0;
    case pc850: return 2;
    case pc860: return 3;
    case pc852: return 18;
    case pc1252: return 16;
    case pcNone:
    case pcUTF8: return -1;
    }
    return -1;
}

} // namespace tkavlo::tef
