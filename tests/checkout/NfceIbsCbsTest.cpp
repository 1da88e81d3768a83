// The IBS/CBS rates of a year as the till finds them (the law's table, then travek.ini) and the
// administrator's warning while one is missing.
#include <gtest/gtest.h>

#include "checkout/NfceIbsCbs.h"
#include "settings/IniFile.h"

#include <QTemporaryDir>

using namespace tkavlo;
using tkavlo::fiscal::Decimal4;

TEST(NfceIbsCbs, AliquotaQueFaltaVemDoTravekIniEAteLaOAdministradorEAvisado)
{
    QTemporaryDir pasta;
    const QString ini = pasta.filePath(QStringLiteral("travek.ini"));
    const sql::Row normal{{"ENQUADRAMENTO_FEDERAL", 0}}, simples{{"ENQUADRAMENTO_FEDERAL", 1}};
    const struct {
        const char *caso;
        const char *cbs2027;  // nullptr: no key
        sql::Row empresa;
        int ano;
        const char *aviso;  // part of the warning; "" none
        bool cbs;           // the CBS of the year is known
    } casos[] = {
        {"2026 is published", nullptr, normal, 2026, "", true},
        {"CBS of 2027 missing", nullptr, normal, 2027, "CBS_2027 (CBS)", false},
        {"CBS of 2027 set", "0,9", normal, 2027, "", true},
        {"not a number", "nove", normal, 2027, "CBS_2027 (CBS)", false},
        {"Simples Nacional declares none", nullptr, simples, 2027, "", false},
        {"after 2028 nothing is published", nullptr, normal, 2029, "IBS_UF_2029 (IBS da UF), IBS_MUN_2029", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Starts the case without a file; otherwise the CBS_2027 written by an earlier case would
        // still be there when a nullptr case runs.
        QFile::remove(ini);
        if (c.cbs2027)
            IniFile(ini).writeString(QStringLiteral("IBSCBS"), QStringLiteral("CBS_2027"), QString::fromUtf8(c.cbs2027));
        const QString aviso = checkout::avisoAliquotasIbsCbs(c.empresa, ini, c.ano);
        if (*c.aviso == '\0') {
            EXPECT_TRUE(aviso.isEmpty()) << aviso.toStdString();
        } else {
            EXPECT_TRUE(aviso.contains(QString::fromUtf8(c.aviso))) << aviso.toStdString();
        }
        // The lookup takes no company, so the Simples Nacional case still finds no CBS for 2027
        // although it gets no warning.
        EXPECT_EQ(checkout::aliquotasIbsCbs(ini, c.ano).cbs.has_value(), c.cbs);
    }
    IniFile(ini).writeString(QStringLiteral("IBSCBS"), QStringLiteral("CBS_2027"), QStringLiteral("0,9"));
    // The raw value counts ten-thousandths: "0,9", with its decimal comma, becomes 9000.
    EXPECT_EQ(checkout::aliquotasIbsCbs(ini, 2027).cbs, Decimal4::DeBruto(9000));
}

TEST(NfceIbsCbs, ClassificacaoDoProdutoSenaoDaEmpresaSenaoAPadrao)
{
    const QVariant nulo;
    const sql::Row semPadrao{{"ENQUADRAMENTO_FEDERAL", 0}},
        comPadrao{{"ENQUADRAMENTO_FEDERAL", 0}, {"CST_IBSCBS", "200"}, {"CCLASSTRIB", "200034"}};
    const struct {
        const char *caso;
        QVariant cst, classificacao;
        sql::Row empresa;
        const char *cstEsperado, *classificacaoEsperada;
        bool aceita;
    } casos[] = {
        {"nothing anywhere", nulo, nulo, semPadrao, "000", "000001", true},
        {"the company's", nulo, nulo, comPadrao, "200", "200034", true},
        {"the product's first", QString(), QStringLiteral("200003"), comPadrao, "200", "200003", true},
        {"kept as numbers", 0, 1, semPadrao, "000", "000001", true},
        {"not allowed in NFC-e", nulo, QStringLiteral("000002"), comPadrao, "000", "000002", false},
    };
    for (const auto &c : casos) {
        // The CST returned agrees with the first three digits of the classification: 000002 gives
        // 000 even though the company's own CST is 200. Numeric columns are padded with zeros, so
        // 0 and 1 become 000 and 000001.
        const auto k = checkout::classificacaoIbsCbs(c.cst, c.classificacao, c.empresa);
        EXPECT_EQ(k.cst, c.cstEsperado) << c.caso;
        EXPECT_EQ(k.cClassTrib, c.classificacaoEsperada) << c.caso;
        // A refused pair still comes back with its codes filled in; a non-empty recusa is what
        // marks it.
        EXPECT_EQ(k.recusa.empty(), c.aceita) << c.caso << ": " << k.recusa;
    }
}
