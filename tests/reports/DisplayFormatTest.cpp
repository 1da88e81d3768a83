/*
 * Compares formatted numbers and masked document numbers with tables of expected text. The number
 * rows run as separate parameterized tests, while the mask rows share one loop that calls the
 * function stored in each row. No state passes between rows, so their order is free.
 */
#include "reports/BrazilianMasks.h"
#include "reports/DisplayFormat.h"

#include <gtest/gtest.h>

using namespace tkavlo::reports;

struct FormatCase {
    double value;
    const char *format;
    const char *expected;
};

class DisplayFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayFormatTest, PrintsWithBrazilianSeparators)
{
    const FormatCase &c = GetParam();
    // The generated tests are told apart by index alone, so the streamed value and format are what
    // identify a failing row.
    EXPECT_EQ(formatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
        << c.value << " with " << c.format;
}

// A format with no negative section puts the minus before its literal text: -2 under "R$ #,##0.00"
// gives "-R$ 2,00". With an empty format 2.5 keeps its one decimal and just the separator changes.
INSTANTIATE_TEST_SUITE_P(
    TemplateFormats, DisplayFormatTest,
    ::testing::Values(
        FormatCase{9.975, "######0.00", "9,98"},           // half away from zero on the decimal text
        FormatCase{1234567.5, "######0.00", "1234567,50"}, // no grouping without ","
        FormatCase{0, "######0.00", "0,00"},
        FormatCase{-3.5, "######0.00", "-3,50"},
        FormatCase{1234.5, "#,0.00;-#,0.00", "1.234,50"},
        FormatCase{-1234.5, "#,0.00;-#,0.00", "-1.234,50"},
        FormatCase{0.5, "#,0.00;-#,0.00", "0,50"},
        FormatCase{1234.5, "#.0,0;-#.0,0", "1.234,50"},    // the quirky form still groups and keeps 2 decimals
        FormatCase{-12.3, "#.0,0;-#.0,0", "-12,30"},
        FormatCase{1234.5, "R$ #,##0.00", "R$ 1.234,50"},
        FormatCase{1234567.891, "R$ #,##0.00", "R$ 1.234.567,89"},
        FormatCase{-2, "R$ #,##0.00", "-R$ 2,00"},
        FormatCase{-0.001, "#,0.00;-#,0.00", "0,00"},      // rounds to zero: no minus sign
        FormatCase{7, "0.##", "7"},
        FormatCase{2.5, "", "2,5"}));

struct MaskCase {
    const char *input;
    // A plain function pointer lets one table mix the masks. Text of the wrong length must come
    // back as it went in, like the 13-digit CNPJ below.
    QString (*mask)(const QString &);
    const char *expected;
};

TEST(BrazilianMasks, MasksByDigitCountAndLeavesOddInputAlone)
{
    const MaskCase cases[] = {
        {"11222333000181", formatCnpj, "11.222.333/0001-81"},
        {"11.222.333/0001-81", formatCnpj, "11.222.333/0001-81"},
        {"1122233300018", formatCnpj, "1122233300018"},
        {"12abc34501de35", formatCnpj, "12.ABC.345/01DE-35"},  // alphanumeric CNPJ, kept in capitals
        {"12345678909", formatCpf, "123.456.789-09"},
        {"90160093", formatCep, "90160-093"},
        {"5132234455", formatFone, "(51) 3223-4455"},
        {"51987654321", formatFone, "(51) 98765-4321"},
        {"32234455", formatFone, "3223-4455"},
        {"0800", formatFone, "0800"},
    };
    for (const MaskCase &c : cases)
        EXPECT_EQ(c.mask(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}
