/*
 * Checks how tagged receipt text becomes printer bytes and where those bytes go. The printer built
 * by impressora() has small fixed settings, so the output of traduzir() can be compared with byte
 * arrays written by hand. Imprimir() is then tested between Ativar() and Desativar(), which open
 * and close the port: a TCP listener on this machine, a file, and ports that must be refused. The
 * last test covers the text form of the serial settings.
 */
#include "device/DispositivoSerial.h"
#include "device/TPosPrinter.h"
#include "device/TefError.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo::tef;

namespace {

// Takes int rather than char, so that values above 0x7F, such as 0x87, can stand in a braced list
// beside character literals without a narrowing error where char is signed.
QByteArray b(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int c : bytes)
        out.append(static_cast<char>(c));
    return out;
}

// Shared by the Epson and Bematech tests, so their expected arrays differ only in the commands. A
// line holding just a tag still ends in its own line feed, which is why one follows the reset of
// </zera>.
const QString kRecibo = QStringLiteral("</zera>\n"
                                       "</ce><n>TITULO</n>\n"
                                       "<e>E</e><c>C</c><in>I</in><S>S</s><i>T</i>\n"
                                       "</linha_simples>\n"
                                       "Ação\n"
                                       "</ce><qrcode_largura>3</qrcode_largura><qrcode>AB</qrcode></lf>\n"
                                       "</linha_dupla>\n"
                                       "</corte>\n"
                                       "</corte_total>");

// The settings show up in the expected bytes: 8 columns make the ruled lines eight characters
// long, and LinhasEntreCupons = 2 puts two line feeds before each cut. EspacoEntreLinhas = 0 adds
// no spacing command after the reset.
TPosPrinter impressora(TPosPrinterModelo modelo, TPosPaginaCodigo pagina = pc850)
{
    TPosPrinter p;
    p.Modelo = modelo;
    p.PaginaDeCodigo = pagina;
    p.ColunasFonteNormal = 8;
    p.LinhasEntreCupons = 2;
    p.EspacoEntreLinhas = 0;
    return p;
}

} // namespace

TEST(TefPosPrinter, ReciboComTodasAsTagsEmEscPosEpson)
{
    // Centring lasts for one line: ESC a 1 opens it and ESC a 0 comes after its line feed. The QR
    // code takes several GS ( k commands; the one with the data has length 5, three bytes of
    // header ('1', 'P', '0') plus the two of "AB".
    const QByteArray esperado =
        b({0x1B, '@', 0x1B, 't', 2, '\n'})
        + b({0x1B, 'a', 1, 0x1B, 'E', 1}) + "TITULO" + b({0x1B, 'E', 0, '\n', 0x1B, 'a', 0})
        + b({0x1D, '!', 0x10, 'E', 0x1D, '!', 0, 0x1B, 'M', 1, 'C', 0x1B, 'M', 0, 0x1D, 'B', 1, 'I', 0x1D, 'B', 0,
             0x1B, '-', 1, 'S', 0x1B, '-', 0, 'T', '\n'})
        + "--------\n" + b({'A', 0x87, 0xC6, 'o', '\n'})
        + b({0x1B, 'a', 1, 0x1D, '(', 'k', 4, 0, '1', 'A', '2', 0, 0x1D, '(', 'k', 3, 0, '1', 'C', 3,
             0x1D, '(', 'k', 3, 0, '1', 'E', '1', 0x1D, '(', 'k', 5, 0, '1', 'P', '0', 'A', 'B',
             0x1D, '(', 'k', 3, 0, '1', 'Q', '0', '\n', '\n', 0x1B, 'a', 0})
        + "========\n" + b({'\n', '\n', 0x1D, 'V', 1, '\n', '\n', '\n', 0x1D, 'V', 0, '\n'});
    EXPECT_EQ(impressora(ppEscPosEpson).traduzir(kRecibo).toHex(' '), esperado.toHex(' '));
}

TEST(TefPosPrinter, ReciboComTodasAsTagsEmEscBema)
{
    // Here bold ends with its own command, ESC F, italics have a command pair where the Epson
    // output prints a plain T, and the QR code is one single command. The cuts are ESC m for
    // </corte> and ESC w for </corte_total>.
    const QByteArray esperado =
        b({0x1B, '@', 0x1B, 't', 2, '\n'})
        + b({0x1B, 'a', 1, 0x1B, 'E'}) + "TITULO" + b({0x1B, 'F', '\n', 0x1B, 'a', 0})
        + b({0x1B, 'W', 1, 'E', 0x1B, 'W', 0, 0x0F, 'C', 0x12, 0x1D, 'B', 1, 'I', 0x1D, 'B', 0,
             0x1B, '-', 1, 'S', 0x1B, '-', 0, 0x1B, '4', 'T', 0x1B, '5', '\n'})
        + "--------\n" + b({'A', 0x87, 0xC6, 'o', '\n'})
        + b({0x1B, 'a', 1, 0x1D, 'k', 'Q', 2, 3, 0, 1, 2, 0, 'A', 'B', '\n', '\n', 0x1B, 'a', 0})
        + "========\n" + b({'\n', '\n', 0x1B, 'm', '\n', '\n', '\n', 0x1B, 'w', '\n'});
    EXPECT_EQ(impressora(ppEscBematech).traduzir(kRecibo).toHex(' '), esperado.toHex(' '));
}

TEST(TefPosPrinter, ModelosSemComandosCentralizamComBrancos)
{
    // Without commands, centring is done with blanks: "ABC" in 8 columns gets (8 - 3) / 2 = 2 in
    // front. Bold disappears, the QR code is printed as its text, and a cut leaves only its line
    // feeds.
    for (TPosPrinterModelo m : {ppTexto, ppExterno})
        EXPECT_EQ(impressora(m).traduzir(QStringLiteral("</zera></ce>ABC\n<n>x</n><qrcode>Q</qrcode>\n</corte>")),
                  QByteArray("  ABC\nxQ\n\n\n\n"));
}

TEST(TefPosPrinter, PaginasDeCodigo)
{
    // The page selected by ESC t must match the encoding of the text: ç is 0x87 in both 850 and
    // 860, but ã is 0xC6 in one and 0x84 in the other. pcUTF8 and pcNone send no ESC t, and pcNone
    // drops the accents.
    const struct { TPosPaginaCodigo pagina; QByteArray zera; QByteArray acao; } casos[] = {
        {pc850, b({0x1B, '@', 0x1B, 't', 2}), b({'A', 0x87, 0xC6, 'o'})},
        {pc860, b({0x1B, '@', 0x1B, 't', 3}), b({'A', 0x87, 0x84, 'o'})},
        {pc1252, b({0x1B, '@', 0x1B, 't', 16}), b({'A', 0xE7, 0xE3, 'o'})},
        {pcUTF8, b({0x1B, '@'}), QByteArray("A\xC3\xA7\xC3\xA3o")},
        {pcNone, b({0x1B, '@'}), QByteArray("Acao")},
    };
    // The line feed is appended because traduzir() ends the last line even when the text does not.
    for (const auto &c : casos)
        EXPECT_EQ(impressora(ppEscPosEpson, c.pagina).traduzir(QStringLiteral("</zera>Ação")).toHex(' '),
                  (c.zera + c.acao + '\n').toHex(' '))
            << c.pagina;
}

TEST(TefPosPrinter, ModelosMapeadosParaOConjuntoMaisProximo)
{
    const struct { TPosPrinterModelo modelo; ConjuntoComandos conjunto; } casos[] = {
        {ppTexto, ConjuntoComandos::Texto},       {ppExterno, ConjuntoComandos::Texto},
        {ppEscPosEpson, ConjuntoComandos::EscPos}, {ppEscPosStar, ConjuntoComandos::EscPos},
        {ppEscSunmi, ConjuntoComandos::EscPos},    {ppEscBematech, ConjuntoComandos::EscBema},
        {ppEscDaruma, ConjuntoComandos::Daruma},
    };
    for (const auto &c : casos)
        EXPECT_EQ(conjuntoDoModelo(c.modelo), c.conjunto) << c.modelo;
    // The list of names is longer than the table above, which covers seven models.
    EXPECT_EQ(nomesModelosPosPrinter().size(), 14);
}

TEST(TefPosPrinter, ImprimeEmTcpParaUmOuvinte)
{
    QTcpServer servidor;
    // Port 0 lets the system pick a free port, which serverPort() then reports.
    ASSERT_TRUE(servidor.listen(QHostAddress::LocalHost, 0));
    TPosPrinter p = impressora(ppEscPosEpson);
    p.Porta = QStringLiteral("TCP:127.0.0.1:%1").arg(servidor.serverPort());
    p.Ativar();
    ASSERT_TRUE(p.Ativo());
    p.Imprimir(QStringLiteral("<n>Olá</n>"));
    // Taken before Desativar(), so the comparison does not depend on what closing does to the
    // buffer.
    const QByteArray enviado = p.Buffer();
    p.Desativar();

    // The printer has already sent and closed by now; the system holds the connection and its data
    // for the listener, so no second thread is needed.
    ASSERT_TRUE(servidor.waitForNewConnection(5000));
    QTcpSocket *conexao = servidor.nextPendingConnection();
    QByteArray recebido;
    while (conexao->state() == QAbstractSocket::ConnectedState && conexao->waitForReadyRead(2000))
        recebido += conexao->readAll();
    // Picks up bytes that arrived together with the disconnection, after which the loop no longer
    // reads.
    recebido += conexao->readAll();
    EXPECT_EQ(recebido.toHex(' '), (b({0x1B, 'E', 1}) + b({'O', 'l', 0xA0}) + b({0x1B, 'E', 0, '\n'})).toHex(' '));
    EXPECT_EQ(recebido, enviado);
}

TEST(TefPosPrinter, PortasArquivoVaziaEFechada)
{
    QTemporaryDir dir;
    TPosPrinter p = impressora(ppTexto);
    p.Porta = dir.filePath(QStringLiteral("saida.txt"));
    p.Ativar();
    p.Imprimir(QStringLiteral("um"));
    // A second print on the same activation appends to the file instead of replacing it.
    p.Imprimir(QStringLiteral("dois"));
    p.Desativar();
    QFile f(p.Porta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("um\ndois\n"));

    // A name made only of blanks counts as undefined, and the failed Ativar() must leave the
    // printer inactive, so that printing throws as well.
    p.Porta = QStringLiteral("  ");
    try {
        p.Ativar();
        FAIL() << "porta vazia aceita";
    } catch (const TefError &e) {
        EXPECT_EQ(e.mensagem(), QStringLiteral("Porta não definida"));
    }
    EXPECT_FALSE(p.Ativo());
    EXPECT_THROW(p.Imprimir(QStringLiteral("x")), TefError);

    QTcpServer fechado; // a port nobody listens on
    ASSERT_TRUE(fechado.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = fechado.serverPort();
    // Listening and closing again yields a port number that was free a moment ago, so the
    // connection is refused.
    fechado.close();
    p.Porta = QStringLiteral("TCP:127.0.0.1:%1").arg(porta);
    EXPECT_THROW(p.Ativar(), TefError);
}

TEST(TefDispositivoSerial, ParametrosETextoConsistentes)
{
    DispositivoSerial d;
    // HANDSHAKE=2 alone turns hard flow on; ParamsString() then writes both HANDSHAKE=2 and
    // HARDFLOW.
    d.setParamsString(QStringLiteral("BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=2 MAXBUFFER=512 WAIT=10"));
    EXPECT_EQ(d.Baud, 115200);
    EXPECT_EQ(d.DataBits, 7);
    EXPECT_EQ(d.Parity, DispositivoSerial::pEven);
    EXPECT_EQ(d.Stop, DispositivoSerial::s2);
    EXPECT_TRUE(d.hardFlow());
    EXPECT_FALSE(d.softFlow());
    EXPECT_EQ(d.ParamsString(),
              QStringLiteral("BAUD=115200 DATA=7 PARITY=E STOP=2 HANDSHAKE=2 HARDFLOW MAXBUFFER=512 WAIT=10"));

    // Only one handshake is held at a time: soft flow replaces hard flow, and clearing it gives
    // none rather than the earlier mode.
    d.setSoftFlow(true);
    EXPECT_EQ(d.handshake(), DispositivoSerial::hsXON_XOFF);
    EXPECT_FALSE(d.hardFlow());
    d.setSoftFlow(false);
    EXPECT_EQ(d.handshake(), DispositivoSerial::hsNenhum);

    // Values that cannot be used are skipped and the previous ones stay: "abc" leaves 115200, and
    // 9 data bits leave 7.
    d.setParamsString(QStringLiteral("BAUD=abc DATA=9"));
    EXPECT_EQ(d.Baud, 115200);
    EXPECT_EQ(d.DataBits, 7);
}
