/*
 * Turns text with tags into the bytes for one printer. `traduzir` splits the text into lines, and
 * `linha` scans each one, replacing tags with commands from the table chosen at construction and
 * passing the remaining text through `codificar`. Text and commands share one output in reading
 * order, so a style lasts until its closing tag or a reset, even across lines. Centring ends with
 * its line.
 */
#include "TradutorTags.h"

#include <QStringEncoder>

namespace tkavlo::tef {

TradutorTags::TradutorTags(const Config &config) : m_config(config), m_cmd(ComandosImpressora::de(config.conjunto)) {}

QByteArray TradutorTags::codificar(const QString &texto) const
{
    const char *nome = nullptr;
    switch (m_config.pagina) {
    case pcUTF8:
        return texto.toUtf8();
    case pcNone: {
        QString ascii;
        // Form D splits an accented letter into its base letter and a mark, and the filter then
        // drops the mark: "ação" prints as "acao". Characters with no ASCII base disappear.
        for (QChar c : texto.normalized(QString::NormalizationForm_D))
            if (c.unicode() < 0x80)
                ascii += c;
        return ascii.toLatin1();
    }
    case pc437: nome = "IBM437"; break;
    case pc850: nome = "IBM850"; break;
    case pc852: nome = "IBM852"; break;
    case pc860: nome = "IBM860"; break;
    case pc1252: nome = "windows-1252"; break;
    }
    // Typographic marks the DOS pages lack print as their plain forms.
    QString simples = texto;
    simples.replace(QChar(0x2013), u'-').replace(QChar(0x2014), u'-').replace(QChar(0x2018), u'\'')
        .replace(QChar(0x2019), u'\'').replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"')
        .replace(QChar(0x00A0), u' ').replace(QChar(0x2026), QStringLiteral("..."));
    QStringEncoder enc(nome);
    // Qt may have no converter for the page, depending on how it was built; the text then goes out
    // as Latin-1.
    return enc.isValid() ? QByteArray(enc.encode(simples)) : simples.toLatin1();
}

QByteArray TradutorTags::zera() const
{
    // The reset comes first because it restores the printer's defaults and would undo the code
    // page and spacing sent after it.
    QByteArray out = m_cmd.zera;
    const int tabela = ComandosImpressora::numeroPaginaCodigo(m_config.pagina);
    // For pc850 with the Epson set this adds ESC, 't' and 2. Pages numbered -1 send nothing.
    if (!m_cmd.paginaCodigo.isEmpty() && tabela >= 0)
        out += m_cmd.paginaCodigo + static_cast<char>(tabela);
    // Zero leaves the printer's own spacing; larger values are capped at 255 to fit one byte.
    if (!m_cmd.espacoLinhas.isEmpty() && m_config.espacoLinhas > 0)
        out += m_cmd.espacoLinhas + static_cast<char>(qBound(0, m_config.espacoLinhas, 255));
    return out;
}

QByteArray TradutorTags::traduzir(const QString &texto) const
{
    QString t = texto;
    // Pairs are joined before lone carriage returns are converted; otherwise each pair would leave
    // a blank line.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas = t.split(QLatin1Char('\n'));
    // A final newline ends the last line instead of starting another: "a\nb\n" gives two lines.
    // Empty text remains one line and yields a line feed.
    if (linhas.size() > 1 && linhas.last().isEmpty())
        linhas.removeLast();
    QByteArray out;
    for (const QString &l : linhas)
        out += linha(l);
    return out;
}

QByteArray TradutorTags::linha(const QString &texto) const
{
    // Pairs a tag with a member of the command table, not with bytes, so one static list serves
    // every command set.
    struct Simples {
        const char *tag;
        const QByteArray ComandosImpressora::*cmd;
    };
    static const Simples simples[] = {
        {"<n>", &ComandosImpressora::negritoLiga},       {"</n>", &ComandosImpressora::negritoDesliga},
        {"<e>", &ComandosImpressora::expandidoLiga},     {"</e>", &ComandosImpressora::expandidoDesliga},
        {"<c>", &ComandosImpressora::condensadoLiga},    {"</c>", &ComandosImpressora::condensadoDesliga},
        {"<in>", &ComandosImpressora::invertidoLiga},    {"</in>", &ComandosImpressora::invertidoDesliga},
        {"<s>", &ComandosImpressora::sublinhadoLiga},    {"</s>", &ComandosImpressora::sublinhadoDesliga},
        {"<i>", &ComandosImpressora::italicoLiga},       {"</i>", &ComandosImpressora::italicoDesliga},
    };
    const bool texto_puro = m_config.conjunto == ConjuntoComandos::Texto;
    // Feeds blank lines before the cut so the last printed text moves past the blade. With 4 lines
    // configured, four line feeds precede the command; a plain-text printer gets just the feeds.
    const auto corte = [&](const QByteArray &cmd) {
        return QByteArray(qMax(0, m_config.linhasEntreCupons), '\n') + cmd;
    };

    QByteArray out;
    QString visivel; // what a plain-text printer shows, for centring by blanks
    bool centrada = false;
    int i = 0;
    // Tests for a tag at the current position, ignoring case, and on a match moves `i` past it.
    // Callers must not advance again.
    const auto em = [&](const char *tag) {
        const QLatin1String t(tag);
        if (texto.mid(i, t.size()).compare(t, Qt::CaseInsensitive) != 0)
            return false;
        i += t.size();
        return true;
    };
    // Starts anew on every line, so a width tag affects only the QR codes after it on the same
    // line.
    int largura = 4;
    while (i < texto.size()) {
        if (em("&lt;")) { // a "<" that is text, not the start of a tag
            out += '<';
            visivel += QLatin1Char('<');
            continue;
        }
        if (texto[i] != QLatin1Char('<')) {
            // Starts one past `i` so that an "&" not beginning "&lt;" is consumed as text;
            // otherwise the scan would never move on.
            qsizetype fim = i + 1;
            while (fim < texto.size() && texto[fim] != QLatin1Char('<') && texto[fim] != QLatin1Char('&'))
                ++fim;
            const QString pedaco = texto.mid(i, fim - i);
            out += codificar(pedaco);
            visivel += pedaco;
            i += pedaco.size();
            continue;
        }
        bool achou = false;
        for (const auto &s : simples)
            if (em(s.tag)) {
                out += m_cmd.*(s.cmd);
                achou = true;
                break;
            }
        if (achou)
            continue;
        if (em("</zera>")) {
            out += zera();
            // The reset also returns the printer to left alignment, so the line no longer counts
            // as centred.
            centrada = false;
        } else if (em("</linha_simples>")) {
            out += QByteArray(m_config.colunas, '-');
            visivel += QString(m_config.colunas, QLatin1Char('-'));
        } else if (em("</linha_dupla>")) {
            out += QByteArray(m_config.colunas, '=');
            visivel += QString(m_config.colunas, QLatin1Char('='));
        } else if (em("</ce>")) {
            out += m_cmd.centraliza;
            centrada = true;
        } else if (em("</ae>")) {
            out += m_cmd.alinhaEsquerda;
            centrada = false;
        } else if (em("</lf>")) {
            out += '\n';
        } else if (em("</corte_total>")) {
            out += corte(m_cmd.corteTotal);
        } else if (em("</corte>")) {
            out += corte(m_cmd.corteParcial);
        } else if (em("<qrcode_largura>")) {
            const int fim = texto.indexOf(QLatin1String("</qrcode_largura>"), i, Qt::CaseInsensitive);
            // Without a closing tag the rest of the line is taken as the value. Text that is no
            // number gives 0, which `qrCode` raises to 1.
            largura = texto.mid(i, fim < 0 ? -1 : fim - i).trimmed().toInt();
            // 17 is the length of the closing tag, as 9 is for the QR code's below.
            i = fim < 0 ? texto.size() : fim + 17;
        } else if (em("<qrcode>")) {
            const int fim = texto.indexOf(QLatin1String("</qrcode>"), i, Qt::CaseInsensitive);
            const QString dados = texto.mid(i, fim < 0 ? -1 : fim - i);
            i = fim < 0 ? texto.size() : fim + 9;
            // A printer without commands shows the QR code's content as text, which then counts
            // towards centring.
            if (texto_puro) {
                out += codificar(dados);
                visivel += dados;
            } else {
                out += ComandosImpressora::qrCode(m_config.conjunto, dados.toUtf8(), largura);
            }
        } else {
            // An unknown tag loses nothing: the "<" goes out alone and the scan continues after
            // it, so "<x>" prints as written.
            out += '<';
            visivel += QLatin1Char('<');
            ++i;
        }
    }
    // Centres with blanks where there is no command for it: 10 visible characters in 48 columns
    // get (48 - 10) / 2 = 19. Characters are counted, not encoded bytes.
    if (texto_puro && centrada && visivel.size() < m_config.colunas)
        out.prepend(QByteArray((m_config.colunas - static_cast<int>(visivel.size())) / 2, ' '));
    out += '\n';
    // Sent after the line feed, so the centred line is already complete and the next one starts at
    // the left.
    if (centrada)
        out += m_cmd.alinhaEsquerda;
    return out;
}

} // namespace tkavlo::tef
