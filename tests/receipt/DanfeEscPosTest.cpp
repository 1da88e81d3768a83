// The DANFE NFC-e on a thermal printer: the bytes a printer receives, read back as it would
// print them.
#include "receipt/ConfiguracaoDanfePos.h"
#include "receipt/TDANFCeEscPos.h"

#include "NfceAutorizada.h"
#include "engine.hpp"
#include "device/TefError.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo::receipt;
using namespace tkavlo::tef;

namespace {

// 140 characters long. The tests compare it byte for byte with what the printer is asked to
// encode, and its length goes into the commands.
const std::string kQr = "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=43230111222333000181650010000001241000123453"
                        "|2|1|1|3C5A7D1F2E9B8A6C4D3E2F1A0B9C8D7E6F5A4B3C";

// Takes int so that values such as 0x81 need no cast at the call, and appends byte by byte so that
// zeros inside a command are kept; a C string would end at the first one.
QByteArray b(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int c : bytes)
        out.append(static_cast<char>(c));
    return out;
}

// What an Epson printer makes of the stream: the printed lines (code page 850), the font of
// each, the QR symbols it was asked for and the cuts.
struct Impressao {
    // A flag is set when the font was in use at any moment of the line, so a line that mixes fonts
    // counts for both.
    struct Linha {
        QString texto;
        bool condensada = false, expandida = false;
    };
    QList<Linha> linhas;
    QList<QByteArray> qrCodes;
    QList<int> modulosQr;
    int cortes = 0;
    // Set when a control byte turns up where text is expected, a sign that a command was longer
    // than the reader assumed or is unknown to it.
    bool sobrouComando = false;

    QStringList textos() const
    {
        QStringList t;
        for (const Linha &l : linhas)
            t << l.texto;
        return t;
    }
};

// Walks the stream once, taking a whole command or one text byte per step. It knows just the
// command lengths these receipts need, so a new command in the layout may have to be added here
// too. Text counts as a line when its line feed arrives; anything after the last one is not
// reported.
Impressao lerEpson(const QByteArray &fluxo)
{
    // Gives zero past the end, so a command cut short at the end of the stream does not read
    // outside it.
    const auto s = [&fluxo](qsizetype i) { return i < fluxo.size() ? fluxo[i] : '\0'; };
    Impressao imp;
    QByteArray texto;
    bool condensada = false, expandida = false;
    Impressao::Linha atual;
    // The text is decoded a whole line at a time. The font in force is copied to the next line,
    // because a printer keeps it across line feeds until another command changes it.
    const auto fimDaLinha = [&] {
        atual.texto = QStringDecoder("IBM850").decode(texto);
        imp.linhas << atual;
        texto.clear();
        atual = {};
        atual.condensada = condensada;
        atual.expandida = expandida;
    };
    for (qsizetype i = 0; i < fluxo.size();) {
        const auto c = static_cast<unsigned char>(fluxo[i]);
        if (c == 0x1B) {
            const char cmd = s(i + 1);
            // Stores the new state for what follows and also adds it to the line's flag, so
            // switching back within the line does not erase it.
            if (cmd == 'M') // the font of a line: any font it uses
                atual.condensada |= condensada = s(i + 2) & 1;
            // ESC @ has no parameter and takes two bytes; the other ESC commands used here have
            // one and take three.
            i += cmd == '@' ? 2 : 3;
        } else if (c == 0x1D && s(i + 1) == '(') {
            // The length comes low byte first: 143 arrives as 143 and 0. The unsigned casts matter
            // from 128 up, where a signed char would turn 143 into -113.
            const int tamanho = static_cast<unsigned char>(s(i + 3)) + 256 * static_cast<unsigned char>(s(i + 4));
            const QByteArray corpo = fluxo.mid(i + 5, tamanho);
            // The symbol's data follows this three-byte prefix and its module size follows 1C. The
            // remaining functions are skipped by their length.
            if (corpo.startsWith("1P0"))
                imp.qrCodes << corpo.mid(3);
            if (corpo.startsWith("1C"))
                imp.modulosQr << corpo[2];
            i += 5 + tamanho;
        } else if (c == 0x1D) {
            const char cmd = s(i + 1);
            // These bits hold the width factor. Double height alone leaves them at zero and does
            // not count, since it takes no columns.
            if (cmd == '!')
                atual.expandida |= expandida = (s(i + 2) & 0x70) != 0;
            if (cmd == 'V')
                ++imp.cortes;
            i += 3;
        } else if (c == '\n') {
            fimDaLinha();
            ++i;
        } else {
            // Bytes from 0x80 up are accented letters and pass; line feed, ESC and GS were handled
            // above.
            imp.sobrouComando = imp.sobrouComando || c < 0x20;
            texto += fluxo[i++];
        }
    }
    return imp;
}

// The three lines between receipts set here are the three line feeds expected before the cut.
TDANFCeEscPos danfeEm(TPosPrinterModelo modelo, int colunas)
{
    TDANFCeEscPos d;
    d.PosPrinter.Modelo = modelo;
    d.PosPrinter.PaginaDeCodigo = pc850;
    d.PosPrinter.ColunasFonteNormal = colunas;
    d.PosPrinter.LinhasEntreCupons = 3;
    return d;
}

// A travek.ini whose [DANFE_POS] prints into the file `porta`, `colunas` wide.
QString configuracaoComPorta(const QTemporaryDir &dir, const QString &porta, int colunas)
{
    // The file is closed when f goes out of scope on return, so the caller finds the settings
    // completely written.
    const QString ini = dir.filePath(QStringLiteral("travek.ini"));
    QFile f(ini);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("[DANFE_POS]\nPORTA=%1\nCOLUNAS=%2\n").arg(porta).arg(colunas).toUtf8());
    return ini;
}

} // namespace

// Renders one authorised receipt at both widths and reads the bytes back as an Epson printer
// would. Listed lines must match to the space, and all lines must fit the paper.
TEST(DanfeEscPos, AuthorisedReceiptLaidOutIn48And42Columns)
{
    const tkavlo::test::NfceAutorizada nota = tkavlo::test::nfceAutorizadaLida(kQr, "www.sefaz.rs.gov.br/nfce/consulta");
    QStringList grupos;  // the key the engine computed for the document, in groups of four
    // 44 digits give 11 groups.
    for (size_t i = 0; i < 44; i += 4)
        grupos << QString::fromStdString(nota.chave.substr(i, 4));
    const QString chave = grupos.join(u' ');
    // The amounts follow from the items: 2 x 12,50 = 25,00, less 1,00 leaves 24,00, and 0,75 x
    // 14,90 = 11,175 is printed as 11,18. At 42 columns longer texts wrap sooner and the amounts
    // move left.
    const struct {
        int colunas;
        QStringList linhas;  // printed exactly so, in this order (others between them)
    } casos[] = {
        {48,
         {"CNPJ: 11.222.333/0001-81 LOJA EXEMPLO LTDA",
          "RUA DOS ANDRADAS, 100 CENTRO - PORTO ALEGRE - RS",
          "DANFE NFC-e - Documento Auxiliar da Nota Fiscal de Consumidor",
          "#  Cód  Descrição  Qtd  Un  Vl Unit.   Vl Total",
          "001 1 CAFE TORRADO 500G",
          "          2          UN X 12,50            25,00",
          "Desconto                                   -1,00",
          "Valor Líquido                              24,00",
          "         0,75         UN X 14,90           11,18",
          "QTD. TOTAL DE ITENS                          003",
          "VALOR TOTAL R$                             45,17",
          "VALOR A PAGAR R$                           43,67",
          "FORMA DE PAGAMENTO                    Valor Pago",
          "Cartão de Crédito Visa                     28,67",
          "Troco R$                                    5,00",
          "www.sefaz.rs.gov.br/nfce/consulta",
          chave,
          "CONSUMIDOR CPF: 123.456.789-09",
          "NFC-e nº 000000124 Série 001 15/01/2023 10:20:30",
          "Protocolo de Autorização: 143230000099999",
          "Data de Autorização 15/01/2023 10:21:02",
          "Tributos Totais Incidentes (Lei Federal",
          "                          tKavlo NFC-e - TRAVEK Sistemas        "}},
        {42,
         {"RUA DOS ANDRADAS, 100 CENTRO - PORTO",
          "# Cód Descrição Qtd Un Vl Unit.  Vl Total",
          "        2        UN X 12,50          25,00",
          "Valor Líquido                        24,00",
          "QTD. TOTAL DE ITENS                    003",
          "VALOR A PAGAR R$                     43,67",
          "Cartão de Crédito Visa               28,67",
          "Troco R$                              5,00",
          chave,
          "NFC-e nº 000000124 Série 001 15/01/2023",
          "Protocolo de Autorização: 143230000099999",
          "                  tKavlo NFC-e - TRAVEK Sistemas        "}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.colunas);
        const TDANFCeEscPos danfe = danfeEm(ppEscPosEpson, c.colunas);
        const QByteArray bytes = danfe.PosPrinter.traduzir(danfe.TextoDANFE(nota.nfe));
        const Impressao imp = lerEpson(bytes);
        const QStringList textos = imp.textos();

        // The search goes on after the last match, which enforces the order. A line not found
        // gives -1 and leaves the position alone, so the following ones are still checked.
        qsizetype desde = 0;
        for (const QString &esperada : c.linhas) {
            const qsizetype achada = textos.indexOf(esperada, desde);
            EXPECT_GE(achada, 0) << esperada.toStdString() << "\n" << textos.join(u'\n').toStdString();
            desde = std::max(desde, achada + 1);
        }
        for (const Impressao::Linha &l : imp.linhas) {
            // Double-width letters halve the room and condensed ones add a third: 24 and 64 at 48
            // columns, 21 and 56 at 42. The wide font is tested first because it is the stricter
            // limit.
            const int cabe = l.expandida ? c.colunas / 2 : l.condensada ? c.colunas * 4 / 3 : c.colunas;
            EXPECT_LE(l.texto.size(), cabe) << l.texto.toStdString();
        }
        EXPECT_FALSE(imp.sobrouComando);
        EXPECT_EQ(imp.qrCodes, QList<QByteArray>{QByteArray::fromStdString(kQr)});
        // Asserted, because the element is read right after.
        ASSERT_EQ(imp.modulosQr.size(), 1);
        EXPECT_GE(imp.modulosQr[0], 3);
        EXPECT_LE(imp.modulosQr[0], 8);
        EXPECT_EQ(imp.cortes, 1);
        EXPECT_TRUE(bytes.startsWith(b({0x1B, '@', 0x1B, 't', 2})));  // reset, then code page 850
        // Three feeds, one cut and a closing line feed.
        EXPECT_TRUE(bytes.endsWith(b({'\n', '\n', '\n', 0x1D, 'V', 1, '\n'})));
        EXPECT_FALSE(textos.join(u'\n').contains(QStringLiteral("Via ")));  // authorised: no copy marker
    }
}

// The module size is picked by the printer code, so the commands are compared in two parts around
// that single byte, which just has to lie between 3 and 8.
TEST(DanfeEscPos, QrCodeAndCutInEachPrinterModelsCommands)
{
    const tkavlo::test::NfceAutorizada nota = tkavlo::test::nfceAutorizadaLida(kQr, "www.sefaz.rs.gov.br/nfce/consulta");
    const QByteArray url = QByteArray::fromStdString(kQr);
    const int n = static_cast<int>(url.size());
    // The length bytes depend on the model. For the 140-byte URL, Epson counts three more and
    // sends 143 and 0, Daruma two more, and Bematech the plain length, low byte first in all
    // three.
    const struct {
        TPosPrinterModelo modelo;
        QByteArray qrAntesDoModulo, qrDepoisDoModulo, corte;
    } casos[] = {
        {ppEscPosEpson, b({0x1D, '(', 'k', 4, 0, '1', 'A', '2', 0, 0x1D, '(', 'k', 3, 0, '1', 'C'}),
         b({0x1D, '(', 'k', 3, 0, '1', 'E', '1', 0x1D, '(', 'k', (n + 3) & 0xFF, (n + 3) >> 8, '1', 'P', '0'}) + url
             + b({0x1D, '(', 'k', 3, 0, '1', 'Q', '0'}),
         b({0x1D, 'V', 1})},
        {ppEscPosStar, b({0x1D, '(', 'k', 4, 0, '1', 'A', '2', 0, 0x1D, '(', 'k', 3, 0, '1', 'C'}),
         b({0x1D, '(', 'k', 3, 0, '1', 'E', '1'}), b({0x1D, 'V', 1})},
        {ppEscBematech, b({0x1D, 'k', 'Q', 2}), b({0, 1, n & 0xFF, n >> 8}) + url, b({0x1B, 'm'})},
        {ppEscDaruma, b({0x1B, 0x81, (n + 2) & 0xFF, (n + 2) >> 8}), b({'M'}) + url, b({0x1B, 'm'})},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.modelo);
        const TDANFCeEscPos danfe = danfeEm(c.modelo, 48);
        const QByteArray bytes = danfe.PosPrinter.traduzir(danfe.TextoDANFE(nota.nfe));
        const qsizetype qr = bytes.indexOf(c.qrAntesDoModulo);
        ASSERT_GE(qr, 0);
        const int modulo = bytes[qr + c.qrAntesDoModulo.size()];
        EXPECT_GE(modulo, 3);
        EXPECT_LE(modulo, 8);
        // Compared as hex text, so that a failure shows readable bytes.
        EXPECT_EQ(bytes.mid(qr + c.qrAntesDoModulo.size() + 1, c.qrDepoisDoModulo.size()).toHex(' '),
                  c.qrDepoisDoModulo.toHex(' '));
        EXPECT_TRUE(bytes.endsWith(c.corte + '\n'));
        EXPECT_EQ(bytes.count(c.corte), 1);
        // The literal is split after \x82 because the d that follows is a hex digit and would be
        // read as part of the escape.
        EXPECT_TRUE(bytes.contains("Cart\xC6o de Cr\x82" "dito Visa"));  // ã, é in code page 850
    }

    // A plain-text printer gets the same lines with no command at all; the QR content as text.
    const TDANFCeEscPos texto = danfeEm(ppTexto, 48);
    // Printer commands start with ESC or GS, so the absence of both bytes shows that the text goes
    // out bare.
    const QByteArray bytes = texto.PosPrinter.traduzir(texto.TextoDANFE(nota.nfe));
    EXPECT_FALSE(bytes.contains('\x1B'));
    EXPECT_FALSE(bytes.contains('\x1D'));
    EXPECT_TRUE(bytes.contains(url));
    EXPECT_TRUE(bytes.contains("VALOR A PAGAR R$                           43,67\n"));
}

// The layout is itself written with tags, so a product name or note containing something like one
// must reach the paper literally. If it were obeyed, the count of cuts or the wide-letter flag
// would give it away.
TEST(DanfeEscPos, TextsThatLookLikeTagsArePrintedAsWritten)
{
    tkavlo::test::NfceAutorizada nota = tkavlo::test::nfceAutorizadaLida(kQr, "www.sefaz.rs.gov.br/nfce/consulta");
    nota.nfe.det[0].prod.xProd = "CABO <E> </CORTE> 1M";
    nota.nfe.infAdic.infCpl = "Troca em 7 dias <n>";
    const TDANFCeEscPos danfe = danfeEm(ppEscPosEpson, 48);
    const Impressao imp = lerEpson(danfe.PosPrinter.traduzir(danfe.TextoDANFE(nota.nfe)));
    EXPECT_TRUE(imp.textos().contains(QStringLiteral("001 1 CABO <E> </CORTE> 1M")))
        << imp.textos().join(u'\n').toStdString();
    EXPECT_TRUE(imp.textos().contains(QStringLiteral("Troca em 7 dias <n>")));
    EXPECT_EQ(imp.cortes, 1);
    for (const Impressao::Linha &l : imp.linhas)
        EXPECT_FALSE(l.expandida) << l.texto.toStdString();
}

// Goes through a file without a port, one with every key used here set, and files with a single
// bad value, which must be refused with the key's name and the value.
TEST(DanfeEscPos, SettingsChooseThePrinterOrLeaveTheSystemOne)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("travek.ini"));
    // Replaces the whole file, so no key from an earlier step remains. The assertion inside leaves
    // the lambda and not the test.
    const auto grava = [&](const QByteArray &conteudo) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    };

    grava("[NFCE]\nAMBIENTE=2\n");
    EXPECT_FALSE(ConfiguracaoDanfePos::ler(ini).ativa());
    EXPECT_FALSE(imprimirDanfeEscPos(ini, nullptr)) << "no port: nothing printed, and no document needed";

    // The model is accepted in lower case, and the SERIAL value contains equals signs of its own
    // that must survive the reading.
    grava("[DANFE_POS]\nPORTA=/dev/usb/lp0\nMODELO=ppescbematech\nCOLUNAS=42\nPAGINA_CODIGO=5\n"
          "SERIAL=BAUD=19200 PARITY=E\nLINHAS_ENTRE_CUPONS=6\n");
    TPosPrinter p;
    ConfiguracaoDanfePos::ler(ini).aplicar(p);
    EXPECT_EQ(p.Porta, QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(p.Modelo, ppEscBematech);
    EXPECT_EQ(p.ColunasFonteNormal, 42);
    EXPECT_EQ(p.PaginaDeCodigo, pcUTF8);
    EXPECT_EQ(p.Device.Baud, 19200);
    EXPECT_EQ(p.Device.Parity, DispositivoSerial::pEven);
    EXPECT_EQ(p.LinhasEntreCupons, 6);

    const struct { const char *linha; const char *mensagem; } erros[] = {
        {"MODELO=Epson", "Valor inválido em [DANFE_POS] MODELO de travek.ini: \"Epson\""},
        {"COLUNAS=quarenta", "Valor inválido em [DANFE_POS] COLUNAS de travek.ini: \"quarenta\" (de 20 a 200)"},
        {"PAGINA_CODIGO=99", "Valor inválido em [DANFE_POS] PAGINA_CODIGO de travek.ini: \"99\""},
    };
    for (const auto &e : erros) {
        // A port is given, so the thermal printer is switched on and the bad value is the one
        // thing wrong. Reading alone has to throw; nothing connects to the address.
        grava(QByteArray("[DANFE_POS]\nPORTA=TCP:192.0.2.10:9100\n") + e.linha + '\n');
        try {
            ConfiguracaoDanfePos::ler(ini);
            ADD_FAILURE() << e.linha;
        } catch (const TefError &erro) {
            // Just the beginning is compared, so the message may go on after the quoted value.
            EXPECT_TRUE(erro.mensagem().startsWith(QString::fromUtf8(e.mensagem))) << erro.mensagem().toStdString();
        }
    }
}

// A plain file serves as the port. It is read back after the call returns, and must hold one
// complete receipt with one QR code and one cut.
TEST(DanfeEscPos, PrintsTheEnginesDocumentOnThePortOfTheSettings)
{
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("termica.bin"));
    const QString ini = configuracaoComPorta(dir, porta, 42);

    tkavlo::fiscal::NFeEngine engine;
    engine.NotasFiscais.Add().NFe = tkavlo::test::nfceAutorizadaLida(kQr, "www.sefaz.rs.gov.br/nfce/consulta").nfe;
    ASSERT_TRUE(imprimirDanfeEscPos(ini, &engine));
    QFile saida(porta);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    const Impressao imp = lerEpson(saida.readAll());
    EXPECT_TRUE(imp.textos().contains(QStringLiteral("VALOR A PAGAR R$                     43,67")));
    EXPECT_EQ(imp.qrCodes.size(), 1);
    EXPECT_EQ(imp.cortes, 1);
}

// The cancelled layout has a drawing function of its own, so the column limits and the QR code are
// checked again for it.
TEST(DanfeEscPos, CancelledReceiptFitsItsColumnsAndKeepsTheQrCode)
{
    const tkavlo::test::NfceAutorizada nota = tkavlo::test::nfceAutorizadaLida(kQr, "www.sefaz.rs.gov.br/nfce/consulta");
    TDANFCeEscPos danfe = danfeEm(ppEscPosEpson, 42);
    danfe.NFeCancelada = true;
    const Impressao imp = lerEpson(danfe.PosPrinter.traduzir(danfe.TextoDANFECancelado(nota.nfe)));
    const QStringList textos = imp.textos();
    for (const char *linha : {"DOCUMENTO CANCELADO", "NFC-e CANCELADA", "Consulta via leitor de QR Code"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(linha))) << linha << "\n" << textos.join(u'\n').toStdString();
    // Half of 42 for wide letters, four thirds of it for condensed ones.
    for (const Impressao::Linha &l : imp.linhas)
        EXPECT_LE(l.texto.size(), l.expandida ? 21 : l.condensada ? 56 : 42) << l.texto.toStdString();
    EXPECT_EQ(imp.qrCodes, QList<QByteArray>{QByteArray::fromStdString(kQr)});
    EXPECT_EQ(imp.cortes, 1);
}

// The thermal receipts of the till's entry point: the engine's document drawn from its XML, the
// copy asked for, and the cancelled layout with its items and the cancellation's protocol.
TEST(DanfeEscPos, TheTillsReceiptsComeFromTheXmlWithTheirCopyAndCancellation)
{
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("termica.bin"));
    const QString ini = configuracaoComPorta(dir, porta, 48);
    tkavlo::fiscal::NFeEngine engine;
    tkavlo::test::vendaComTextosDaLoja(engine);
    // The old output is removed first, so each text comes from this call alone. Lines are joined
    // and runs of blanks reduced to one, which lets a phrase match even where the paper wraps it.
    const auto imprime = [&](const ImpressaoDanfe &impressao) {
        QFile::remove(porta);
        EXPECT_TRUE(imprimirDanfeEscPos(ini, &engine, nullptr, impressao));
        QFile saida(porta);
        EXPECT_TRUE(saida.open(QIODevice::ReadOnly));
        return lerEpson(saida.readAll()).textos().join(u' ').simplified();
    };
    // tem lists what has to be on the paper and naoTem what must not be.
    struct Caso {
        const char *nome;
        ImpressaoDanfe impressao;
        QStringList tem, naoTem;
    };
    const CancelamentoDanfe cancelamento{QStringLiteral("143230000099999"),
                                         *tkavlo::fiscal::DataHora::Ler("2023-01-15T10:40:05-03:00")};
    // The unaccented CAFE and SAO LEOPOLDO are the texts expected from the XML; the accented forms
    // would mean that the receipt was drawn from the document's original texts instead.
    const Caso casos[] = {
        {"venda", {},
         {"NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO", "CAFE ESPECIAL", "SAO LEOPOLDO"},
         {"CAFÉ", "SÃO LEOPOLDO", "Via Empresa"}},
        {"cancelada", {true, true, cancelamento},
         {"NFC-e CANCELADA", "CAFE ESPECIAL", "Protocolo de Cancelamento: 143230000099999 15/01/2023 10:40:05"},
         {"CAFÉ", "Via Empresa"}},
    };
    for (const Caso &c : casos) {
        const QString texto = imprime(c.impressao);
        for (const QString &t : c.tem)
            EXPECT_TRUE(texto.contains(t)) << c.nome << ": " << t.toStdString() << "\n" << texto.toStdString();
        for (const QString &t : c.naoTem)
            EXPECT_FALSE(texto.contains(t)) << c.nome << ": " << t.toStdString();
    }
}
