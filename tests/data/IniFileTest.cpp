/*
 * Writes small settings files and checks what IniFile reads from them and leaves behind after a
 * change. Each test has its own temporary folder and starts without a file. After a write, several
 * tests compare the whole text and not just the changed value, so a lost comment, a moved line or
 * an altered line ending shows up.
 */
#include "settings/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using tkavlo::IniFile;

namespace {

// Opened without text mode, so carriage returns come back as stored; KeepsWindowsLineEndings
// depends on it.
QString readAll(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

void writeAll(const QString &file, const QByteArray &text)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(text);
}

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file = dir.path() + "/travek.ini";
};

TEST_F(IniFileTest, ReadsSectionsAndKeysInAnyLetterCase)
{
    // The spaces around "7" are dropped on reading, while the trailing backslash of the folder is
    // kept, as the database location is built by plain joining.
    writeAll(file, "; suite settings\n[Caixa]\nCod_Caixa = 7 \n[CAMINHO_BANCO]\nSERVER=srv:\nCAMINHO=C:\\TRAVEK\\Dados\\\n");
    const IniFile ini(file);
    EXPECT_EQ(ini.readString("caixa", "cod_caixa"), "7");
    EXPECT_EQ(ini.readString("CAIXA", "COD_CAIXA"), "7");
    EXPECT_EQ(ini.readString("caminho_banco", "caminho"), "C:\\TRAVEK\\Dados\\");
    EXPECT_EQ(ini.readString("caixa", "missing"), "");
    EXPECT_EQ(ini.readString("missing", "cod_caixa"), "");
    EXPECT_EQ(IniFile(dir.path() + "/none.ini").readString("CAIXA", "COD_CAIXA"), "");
}

TEST_F(IniFileTest, WriteChangesOneLineAndKeepsEverythingElse)
{
    // REPRESENTANTE appears twice on purpose: reads and writes use the first one, and CODIGO=99 in
    // the second must survive.
    const QByteArray original =
        "; shared with the suite\n"
        "[OUTRO_PROGRAMA]\n"
        "CHAVE=valor ; keep me\n"
        "linha sem igual\n"
        "\n"
        "[REPRESENTANTE]\n"
        "CODIGO=12\n"
        "# comment inside\n"
        "\n"
        "[REPRESENTANTE]\n"
        "CODIGO=99\n";
    writeAll(file, original);
    const IniFile ini(file);

    ASSERT_TRUE(ini.writeString("representante", "codigo", ""));
    // The rewritten line takes the key as the caller spelled it, so CODIGO=12 becomes codigo= in
    // lower case.
    QString expected = QString::fromUtf8(original).replace("CODIGO=12", "codigo=");
    EXPECT_EQ(readAll(file), expected);
    // An empty value keeps the key present with an empty value.
    EXPECT_EQ(ini.readString("REPRESENTANTE", "CODIGO"), "");

    // A new key goes after the last filled line of its section, ahead of the blank line that
    // separates it from the next.
    ASSERT_TRUE(ini.writeString("OUTRO_PROGRAMA", "NOVA", "x"));
    expected.replace("linha sem igual\n", "linha sem igual\nNOVA=x\n");
    EXPECT_EQ(readAll(file), expected);

    // A missing section is added at the end of the file, and the leading zeros of the value stay.
    ASSERT_TRUE(ini.writeString("CSC", "ID_CSC", "000001"));
    EXPECT_EQ(readAll(file), expected + "[CSC]\nID_CSC=000001\n");
    EXPECT_EQ(ini.readString("csc", "id_csc"), "000001");
}

TEST_F(IniFileTest, KeepsWindowsLineEndings)
{
    writeAll(file, "[CAIXA]\r\nCOD_CAIXA=1\r\n[TEF]\r\nTERMINAL=A\r\n");
    ASSERT_TRUE(IniFile(file).writeString("CAIXA", "COD_CAIXA", "2"));
    EXPECT_EQ(readAll(file), "[CAIXA]\r\nCOD_CAIXA=2\r\n[TEF]\r\nTERMINAL=A\r\n");
}

TEST_F(IniFileTest, BooleansUseTheProfileForm)
{
    const IniFile ini(file);
    ini.writeBool("TEF", "AutoAtendimento", true);
    ini.writeBool("TEF", "SuportaSaque", false);
    EXPECT_EQ(ini.readString("TEF", "AutoAtendimento"), "1");
    EXPECT_EQ(ini.readString("TEF", "SuportaSaque"), "0");
    ini.writeString("TEF", "Outro", "-3");
    // Any default here is the opposite of the stored meaning: -3 reads as true against false, and
    // below 0 reads as false against true. Only the absent key returns its default.
    EXPECT_TRUE(ini.readBool("TEF", "Outro", false));
    EXPECT_TRUE(ini.readBool("TEF", "Ausente", true));
    EXPECT_FALSE(ini.readBool("TEF", "SuportaSaque", true));
}

TEST_F(IniFileTest, UnwritableFileFailsQuietlyAndJunkNeverCrashes)
{
    const IniFile nowhere(dir.path() + "/no/such/folder/travek.ini");
    EXPECT_FALSE(nowhere.writeString("CAIXA", "COD_CAIXA", "1"));
    EXPECT_EQ(nowhere.readString("CAIXA", "COD_CAIXA"), "");

    // The text holds a zero byte, so its length comes from the array, less the final terminator; a
    // length found by searching for the zero would cut it after two bytes.
    static const char raw[] = "\xff\xfe\x00[[[\n=\n[]\n==x\n[CAIXA\nCOD_CAIXA=abc\n[CAIXA]\nCOD_CAIXA=abc\n";
    const QByteArray junk(raw, sizeof raw - 1);
    writeAll(file, junk);
    const IniFile ini(file);
    EXPECT_EQ(ini.readString("CAIXA", "COD_CAIXA"), "abc");
    // "abc" is text but no number, so readString returns it and readInteger falls back to -1.
    EXPECT_EQ(ini.readInteger("CAIXA", "COD_CAIXA", -1), -1);
    EXPECT_TRUE(ini.writeString("CAIXA", "COD_CAIXA", "5"));
    EXPECT_EQ(ini.readInteger("CAIXA", "COD_CAIXA", -1), 5);
}

} // namespace
