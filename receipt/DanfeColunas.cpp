/*
 * Writes the receipt as lines of printer tag text, measuring in columns of the normal font. The
 * row methods choose a printer font from the point size, wrap or cut the text to that font's
 * capacity, and pass it to linha(), which pads it, adds the style tags and appends it to linhas_.
 * Blank lines and QR codes go straight into the same list. Lengths are counted on the plain text,
 * before tags and escapes are added.
 */
#include "DanfeColunas.h"

#include "QrCodeSimbolo.h"

#include <cmath>

namespace tkavlo::receipt {

using reports::FontStyle;
using reports::HAlign;

namespace {

// Dots across the normal-font line of an 80 mm thermal head (72 mm at 8 dots per mm).
constexpr double kPontosPorLinha = 576;
// Height of one printed line in layout pixels (about 3.7 mm).
constexpr double kPixelsPorLinha = 14;

// Text taken literally by the tag translator: "<" written as "&lt;".
QString literal(const QString &texto)
{
    // Applied after padding and wrapping, so the four characters of the escape do not count as
    // columns.
    return QString(texto).replace(u'<', QStringLiteral("&lt;"));
}

} // namespace

// A capacity of at least 1 protects the divisions in medir() and espaco(), and the loop in
// quebrar() that cuts long words, which would not end with a capacity of 0.
DanfeColunas::DanfeColunas(const DANFCeSettings &cfg, Colunas colunas) : cfg_(cfg), colunas_(colunas)
{
    colunas_.normal = std::max(1, colunas_.normal);
    colunas_.condensada = std::max(1, colunas_.condensada);
    colunas_.expandida = std::max(1, colunas_.expandida);
}

double DanfeColunas::px(double pixels) const
{
    // The paper width in pixels corresponds to one full normal line: with 302 pixels and 48
    // columns, 151 pixels are 24 columns.
    return pixels * colunas_.normal / std::max(1, cfg_.LarguraBobina);
}

FontStyle DanfeColunas::fonte(double pontos, bool negrito) const
{
    // The family name selects nothing here; size, bold, italic and colour are what the row methods
    // look at.
    FontStyle f{QStringLiteral("Fonte da impressora"), pontos};
    f.bold = negrito;
    return f;
}

DanfeColunas::Fonte DanfeColunas::fonteDe(const FontStyle &f) const
{
    if (f.pointSize >= 8.5)
        return Fonte::Expandida;
    return f.pointSize < 6.5 ? Fonte::Condensada : Fonte::Normal;
}

int DanfeColunas::capacidade(const FontStyle &f) const
{
    switch (fonteDe(f)) {
    case Fonte::Condensada: return colunas_.condensada;
    case Fonte::Expandida: return colunas_.expandida;
    case Fonte::Normal: break;
    }
    return colunas_.normal;
}

double DanfeColunas::medir(const FontStyle &f, const QString &texto)
{
    // Converts characters of the chosen font to normal columns, so results compare with largura():
    // 32 condensed characters at 64 per line measure 24 of 48 columns.
    return static_cast<double>(texto.size()) * colunas_.normal / capacidade(f);
}

// With a capacity of 10, "ABCDE FGHIJ KL" gives "ABCDE" and "FGHIJ KL", since joining the first
// two words would need 11. The result has at least one line, even for empty text, and par() relies
// on that.
QStringList DanfeColunas::quebrar(const QString &texto, int capacidade) const
{
    QStringList out;
    for (const QString &paragrafo : texto.split(u'\n')) {
        if (paragrafo.size() <= capacidade) {  // a line that fits keeps its blanks (spread lines)
            out << paragrafo;
            continue;
        }
        QString atual;
        for (QString palavra : paragrafo.split(u' ', Qt::SkipEmptyParts)) {
            if (!atual.isEmpty() && atual.size() + 1 + palavra.size() <= capacidade) {
                atual += u' ' + palavra;
                continue;
            }
            if (!atual.isEmpty())
                out << atual;
            // A word longer than the line is cut between characters.
            while (palavra.size() > capacidade) {
                out << palavra.left(capacidade);
                palavra.remove(0, capacidade);
            }
            // What remains of a cut word stays open, so the next word can still join it on the
            // line.
            atual = palavra;
        }
        out << atual;
    }
    return out;
}

void DanfeColunas::linha(const QString &conteudo, const FontStyle &f, HAlign a)
{
    QString abre, fecha;
    const auto estilo = [&](bool liga, const char *tag) {
        if (!liga)
            return;
        // Closing tags are prepended, so they nest: condensed bold opens c then n, and closes n
        // then c.
        abre += u'<' + QLatin1String(tag) + u'>';
        fecha.prepend(QStringLiteral("</") + QLatin1String(tag) + u'>');
    };
    estilo(fonteDe(f) == Fonte::Condensada, "c");
    estilo(fonteDe(f) == Fonte::Expandida, "e");
    estilo(f.bold, "n");
    estilo(f.italic, "i");
    estilo(f.color != QColor(Qt::black), "in");  // red notices print inverted
    QString texto = conteudo;
    // Right alignment is done with blanks up to the font's capacity, while centring is left to the
    // printer's tag, with outer blanks trimmed so they do not shift the text.
    if (a == HAlign::Right)
        texto = texto.rightJustified(capacidade(f), u' ');
    else if (a == HAlign::Center)
        texto = texto.trimmed();
    linhas_ << (a == HAlign::Center ? QStringLiteral("</ce>") : QString()) + abre + literal(texto) + fecha;
}

void DanfeColunas::texto(const QString &texto, const FontStyle &f, HAlign a)
{
    if (texto.trimmed().isEmpty())
        return;
    for (const QString &l : quebrar(texto, capacidade(f)))
        linha(l, f, a);
}

void DanfeColunas::rotulo(const QString &texto, const FontStyle &f, HAlign a)
{
    // Cut at the font's capacity instead of wrapped, so a label stays on one line.
    linha(texto.left(capacidade(f)), f, a);
}

void DanfeColunas::par(const QString &esquerda, const QString &direita, const FontStyle &f, bool quebrarTexto)
{
    const int cap = capacidade(f);
    // Room for the left text, keeping one blank before the right one. With 48 columns and a right
    // text of 8, the left wraps at 39; a first line of 30 then gets 10 blanks, which puts the
    // right text against the margin.
    const int espaco = std::max(1, cap - static_cast<int>(direita.size()) - 1);
    QStringList esquerdas = quebrarTexto ? quebrar(esquerda, espaco) : QStringList{esquerda};
    QString primeira = esquerdas.takeFirst();
    primeira += QString(std::max(1, cap - static_cast<int>(primeira.size() + direita.size())), u' ') + direita;
    linha(primeira, f, HAlign::Left);
    for (const QString &l : esquerdas)
        linha(l, f, HAlign::Left);
}

void DanfeColunas::espaco(double altura)
{
    // Undoes px() to get back to pixels: a space of 38 pixels is 2.7 lines and prints as 3 blank
    // ones.
    const double pixels = altura * std::max(1, cfg_.LarguraBobina) / colunas_.normal;
    for (long n = std::lround(pixels / kPixelsPorLinha); n > 0; --n)
        linhas_ << QString();
}

void DanfeColunas::lateralImagem(const QImage &, double, double, const QString &texto, const FontStyle &f, HAlign)
{
    this->texto(texto, f, HAlign::Center);
}

void DanfeColunas::lateralQrCode(const QString &conteudo, double lado, const QString &texto, const FontStyle &f,
                                 HAlign)
{
    // The requested alignment is ignored, as the lines are centred like the code below them.
    this->texto(texto, f, HAlign::Center);
    qrCode(conteudo, lado);
}

void DanfeColunas::qrCode(const QString &conteudo, double altura)
{
    if (conteudo.isEmpty())
        return;
    // Module width in dots so that the symbol (with room for a higher correction level and
    // its quiet zone) is about as tall as the report's box.
    const double pontos = altura / colunas_.normal * kPontosPorLinha;
    // Rounded down so the symbol does not outgrow the box, within 1 to 8 dots. Half of a 48-column
    // line is 288 dots; a symbol of 45 modules plus 6 gives 5 dots per module.
    const int modulo = std::clamp(static_cast<int>(pontos / (QrCodeSimbolo(conteudo).modulos() + 6)), 1, 8);
    // The content is appended after arg() has run, so percent signs in it are not taken as
    // placeholders.
    linhas_ << QStringLiteral("</ce><qrcode_largura>%1</qrcode_largura><qrcode>").arg(modulo) + conteudo
                   + QStringLiteral("</qrcode>");
}

} // namespace tkavlo::receipt
