/*
 * Checks the building blocks of the printed receipt one at a time: the formatters for numbers,
 * keys, dates and codes, the fitting of a line to a measured width, and the geometry of the QR
 * symbol. The functions are called directly and their text or rectangles compared with worked
 * results, so no PDF is written. The tests share no state and can run in any order.
 */
#include "receipt/DanfeFormatos.h"
#include "receipt/LinhaAjustada.h"
#include "receipt/QrCodeSimbolo.h"

#include <gtest/gtest.h>

using namespace tkavlo::receipt;
using tkavlo::fiscal::Decimal4;

TEST(DanfeFormatos, NumbersKeysAndCodes)
{
    // The configured decimals are a minimum for quantities, not a limit: 1.5 is padded to 1,50
    // while 1234.125 keeps its third digit. A whole quantity such as 2 prints with no decimals.
    const CasasDecimais casas;
    EXPECT_EQ(formatarQuantidade(Decimal4(2), casas), "2");
    EXPECT_EQ(formatarQuantidade(Decimal4(1.5), casas), "1,50");
    EXPECT_EQ(formatarQuantidade(Decimal4(1234.125), casas), "1.234,125");  // as stored, never cut
    CasasDecimais tres;
    tres.qCom = 3;
    tres.vUnCom = 3;
    EXPECT_EQ(formatarQuantidade(Decimal4(0.75), tres), "0,750");
    EXPECT_EQ(formatarValorUnitario(14.9, tres), "14,900");
    EXPECT_EQ(formatarValorUnitario(1234.5, casas), "1.234,50");
    // Money is held to two decimals, unlike quantities, so the stored 1234567.891 loses its last
    // digit.
    EXPECT_EQ(formatarValor(Decimal4(1234567.891)), "1.234.567,89");
    EXPECT_EQ(formatarValor(Decimal4(0)), "0,00");
    // The 44 digits split into eleven groups of four.
    EXPECT_EQ(formatarChave("43230111222333000181650010000001241000123453"),
              "4323 0111 2223 3300 0181 6500 1000 0001 2410 0012 3453");
    EXPECT_EQ(zeros(124, 9), "000000124");
    EXPECT_EQ(zeros(1, 3), "001");
    EXPECT_EQ(formatarDataHora(tkavlo::fiscal::DataHora::De(2023, 1, 5, 9, 8, 7)), "05/01/2023 09:08:07");
    // A default-constructed DataHora has no date, and it formats to an empty text rather than to
    // zeros.
    EXPECT_EQ(formatarDataHora(tkavlo::fiscal::DataHora{}), "");
    EXPECT_EQ(textoFormaPagamento("17", ""), "Pagamento Instantâneo (PIX)");
    // Code 99 takes its text from the second argument and falls back to "Outro" when that is
    // empty.
    EXPECT_EQ(textoFormaPagamento("99", "Vale da casa"), "Vale da casa");
    EXPECT_EQ(textoFormaPagamento("99", ""), "Outro");
    EXPECT_EQ(textoBandeira("02"), "Mastercard");
    EXPECT_EQ(textoBandeira("27"), "Ticket");
    EXPECT_EQ(textoBandeira(""), "");
}

TEST(DanfeFormatos, PesadosComoGuardadosEHorasNoFusoDoEmitente)
{
    CasasDecimais casas;  // two decimals
    EXPECT_EQ(formatarQuantidade(Decimal4(0.452), casas), "0,452");
    EXPECT_EQ(formatarQuantidade(Decimal4(1.2345), casas), "1,2345");
    EXPECT_EQ(formatarQuantidade(Decimal4(2.5), casas), "2,50");
    casas.formato = CasasDecimais::Formato::Mascara;
    EXPECT_EQ(formatarQuantidade(Decimal4(0.452), casas), "0,452");
    EXPECT_EQ(formatarQuantidade(Decimal4(2.5), casas), "2,50");

    using tkavlo::fiscal::DataHora;
    // Reads a timestamp, moves it to the emitter's zone and formats it. The result of Ler is
    // dereferenced unchecked, so the text passed in must parse.
    const auto noFuso = [](const char *lido, const char *uf, int cMun = 0) {
        tkavlo::fiscal::Emit emit;
        emit.EnderEmit.UF = uf;
        emit.EnderEmit.cMun = cMun;
        return formatarDataHora(noFusoDoEmitente(*DataHora::Ler(lido), emit));
    };
    // 04:16 UTC is 01:16 in RS (three hours behind), 00:16 in AM (four) and 23:16 of the day
    // before in AC (five), so the date has to move with the hour.
    EXPECT_EQ(noFuso("2026-12-15T04:16:00+00:00", "RS"), "15/12/2026 01:16:00");
    EXPECT_EQ(noFuso("2026-12-15T04:16:00+00:00", "AM"), "15/12/2026 00:16:00");
    EXPECT_EQ(noFuso("2026-12-15T04:16:00+00:00", "AC"), "14/12/2026 23:16:00");
    // The municipality can override the state's zone: 01:16 at -03:00 is 04:16 UTC, and this cMun
    // puts it at 02:16, two hours behind UTC.
    EXPECT_EQ(noFuso("2026-12-15T01:16:00-03:00", "PE", 2605459), "15/12/2026 02:16:00");
    EXPECT_EQ(noFuso("2026-12-15T04:16:00", "AM"), "15/12/2026 04:16:00");  // no offset: as written
}

TEST(LinhaAjustada, SpreadsBlanksEvenlyWithTheRemainderToTheRight)
{
    tkavlo::reports::TextMetrics m;
    const tkavlo::reports::FontStyle mono{QStringLiteral("Lucida Console"), 7};
    // In a monospaced font one character's width serves as the unit, so room can be stated as a
    // count of characters.
    const double charW = m.width(mono, QStringLiteral("0"));
    // Room for 20 characters: 3 letters and 3 marks -> 17 blanks -> 5, 6, 6 (remainder to the right).
    const QString s = espalharLinha(QStringLiteral("A|B|C|"), mono, charW * 20.5, m);
    EXPECT_EQ(s, QStringLiteral("A") + QString(5, u' ') + u'B' + QString(6, u' ') + u'C' + QString(6, u' '));
    EXPECT_LT(m.width(mono, s), charW * 20.5);

    // The description replaces the "#" after its outer blanks are trimmed. The fixed text takes 6
    // characters on the left and 17 on the right, which leaves 17 of the 40 for the description.
    const QString fitted = ajustarDescricao(QStringLiteral("001 7 # 2 UN X 1,00 2,00"), QStringLiteral("#"),
                                            QStringLiteral("  DESCRICAO MUITO LONGA DO PRODUTO QUE NAO CABE  "),
                                            mono, charW * 40, m);
    EXPECT_GE(m.width(mono, fitted), charW * 40 - 0.01);
    EXPECT_LT(m.width(mono, fitted), charW * 41);
    EXPECT_TRUE(fitted.startsWith(QStringLiteral("001 7 DESCRICAO")));
    EXPECT_TRUE(fitted.endsWith(QStringLiteral(" 2 UN X 1,00 2,00")));
}

TEST(QrCodeSimbolo, LevelLByteModeWithOneModuleQuietZone)
{
    const QrCodeSimbolo qr(QStringLiteral("https://exemplo/qrcode?p=4323|2|1|1|ABCDEF"));
    // A QR symbol has 17 + 4 × version modules a side, so this holds for whichever version the
    // text needs.
    EXPECT_EQ((qr.modulos() - 17) % 4, 0);
    // Finder pattern in the top-left corner.
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(qr.escuro(0, i));
        EXPECT_TRUE(qr.escuro(i, 0));
    }
    // In a box 30 wide and 40 high the symbol's side is 30, leaving 5 above and 5 below. The + 2
    // in the module size counts the blank module on both sides.
    const QList<QRectF> q = qr.quadrados(30, 40);
    const double lado = 30.0 / (qr.modulos() + 2);
    // Square, centred vertically, one blank module all round.
    double minX = 1e9, minY = 1e9, maxX = 0, maxY = 0;
    // The extremes give the bounding box of the dark modules. It reaches the symbol's four edges
    // because the finder patterns in three corners have dark outer rings.
    for (const QRectF &r : q) {
        minX = std::min(minX, r.left());
        minY = std::min(minY, r.top());
        maxX = std::max(maxX, r.right());
        maxY = std::max(maxY, r.bottom());
        EXPECT_NEAR(r.height(), lado, 1e-9);
    }
    EXPECT_NEAR(minX, lado, 1e-9);
    EXPECT_NEAR(maxX, 30 - lado, 1e-9);
    EXPECT_NEAR(minY, 5 + lado, 1e-9);
    EXPECT_NEAR(maxY, 35 - lado, 1e-9);
}
