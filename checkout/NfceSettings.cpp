/*
 * Turns the machine's INI file into checked NFC-e settings and builds the paths of the stored
 * documents. Each key passes through a strict reader that rejects ambiguous text, then through its
 * own range or file check. The first problem throws LocalSettingsError, so a caller gets a
 * complete settings object or none. The identification limit has one parser, shared by the full
 * read and the single-value query, so both give the same figure.
 */
#include "checkout/NfceSettings.h"

#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace tkavlo::checkout {

namespace {

const QString kSecaoNfce = QStringLiteral("NFCE");

// Reads the keys the NFC-e depends on, refusing what the shared INI syntax would otherwise
// resolve silently (the first of two sections or keys wins, a comment becomes part of the value).
class StrictReader {
public:
    explicit StrictReader(const QString &settingsFile) : m_ini(settingsFile) {}

    // The key's value; empty when absent.
    QString read(const QString &section, const QString &key) const
    {
        // Checked even when the key itself is absent: a repeated section is refused on the first
        // key read from it.
        const int sections = m_ini.sectionCount(section);
        if (sections > 1)
            fail(section, key, QStringLiteral("a seção aparece %1 vezes; deixe uma só").arg(sections));
        const QStringList values = m_ini.readAll(section, key);
        if (values.size() > 1)
            fail(section, key, QStringLiteral("a chave aparece %1 vezes; deixe uma só").arg(values.size()));
        // No match gives an empty string, so an absent key and an empty one look the same to the
        // callers, which choose the default or the refusal.
        const QString value = values.value(0);
        // Only a ; or # preceded by whitespace counts as a comment: "1 ; teste" is refused, while
        // "abc#1" passes as a value.
        static const QRegularExpression comment(QStringLiteral("\\s[;#]"));
        if (value.contains(comment))
            fail(section, key, QStringLiteral("o valor \"%1\" traz um comentário depois dele; "
                                              "deixe o comentário numa linha própria").arg(value));
        return value;
    }

    // Being noreturn, it lets callers go on after a failed check as if the value were valid.
    [[noreturn]] void fail(const QString &section, const QString &key, const QString &problem) const
    {
        throw LocalSettingsError(QStringLiteral("Configuração inválida em %1, seção [%2], chave %3: %4.")
                                     .arg(QDir::toNativeSeparators(m_ini.fileName()), section, key, problem));
    }

private:
    IniFile m_ini;
};

long long limiteLido(const StrictReader &ini)
{
    constexpr long long kLimiteNacional = 1'000'000;  // R$ 10.000,00
    const QString limite = ini.read(kSecaoNfce, QStringLiteral("LIMITE_IDENTIFICACAO")).trimmed();
    if (limite.isEmpty())
        return kLimiteNacional;
    bool ok = false;
    // A decimal comma becomes a point, so "5000,50" gives 500050 cents. With a thousands
    // separator, "10.000,00" becomes "10.000.00", which does not parse and is refused below.
    const double reais = QString(limite).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    // Rounded, not truncated, because the product can fall just under the whole cent: 0.29 * 100
    // is slightly less than 29 in binary. Unparsable text becomes 0 and fails the range check with
    // the real non-positive values.
    const long long centavos = ok ? std::llround(reais * 100.0) : 0;
    if (centavos <= 0 || centavos > kLimiteNacional)
        ini.fail(kSecaoNfce, QStringLiteral("LIMITE_IDENTIFICACAO"),
                 QStringLiteral("o valor \"%1\" não é um valor de 0,01 a 10000,00").arg(limite));
    return centavos;
}

} // namespace

long long NfceLocalSettings::limiteIdentificacao(const QString &settingsFile)
{
    return limiteLido(StrictReader(settingsFile));
}

NfceLocalSettings NfceLocalSettings::read(const QString &settingsFile, const QString &installFolder)
{
    const StrictReader ini(settingsFile);
    NfceLocalSettings s;
    s.installFolder = installFolder;
    s.settingsFile = settingsFile;
    s.idCSC = ini.read(QStringLiteral("CSC"), QStringLiteral("ID_CSC"));
    // The value is discarded; the call is made for the checks in read(), which stop here if the
    // section or key is repeated or carries a comment.
    ini.read(QStringLiteral("CAIXA"), QStringLiteral("COD_CAIXA"));  // stored in every NFC-e row
    const QString ambiente = ini.read(kSecaoNfce, QStringLiteral("AMBIENTE"));
    // Compared as text, so forms such as "01" or "+1" are refused instead of being converted to a
    // valid environment.
    if (ambiente == QLatin1String("1") || ambiente == QLatin1String("2"))
        s.ambiente = ambiente.toInt();
    else
        ini.fail(kSecaoNfce, QStringLiteral("AMBIENTE"),
                 (ambiente.isEmpty() ? QStringLiteral("não informado")
                                     : QStringLiteral("o valor \"%1\" não é 1 nem 2").arg(ambiente))
                     + QStringLiteral("; informe 1 (produção) ou 2 (homologação)"));
    s.caServidores = ini.read(kSecaoNfce, QStringLiteral("CA_SERVIDORES"));
    // A file that is not there would make every send fail before it leaves, and the sales would
    // pile up offline unsent.
    if (!s.caServidores.isEmpty() && !QFileInfo(s.caServidores).isReadable())
        ini.fail(kSecaoNfce, QStringLiteral("CA_SERVIDORES"),
                 QStringLiteral("o arquivo \"%1\" não existe ou não pode ser lido")
                     .arg(QDir::toNativeSeparators(s.caServidores)));
    const QString falhas = ini.read(kSecaoNfce, QStringLiteral("FALHAS_CONTINGENCIA"));
    // When the key is empty the struct's default of 3 stays. toInt writes 0 on failure, but that
    // never gets out because fail() throws.
    if (!falhas.isEmpty()) {
        bool ok = false;
        s.falhasParaContingencia = falhas.toInt(&ok);
        if (!ok || s.falhasParaContingencia < 1)
            ini.fail(kSecaoNfce, QStringLiteral("FALHAS_CONTINGENCIA"),
                     QStringLiteral("o valor \"%1\" não é um número inteiro a partir de 1").arg(falhas));
    }
    s.cpfSemAutorizados = ini.read(kSecaoNfce, QStringLiteral("CPF_SEM_AUTORIZADOS")).trimmed();
    s.limiteIdentificacaoCentavos = limiteLido(ini);
    return s;
}

// The folder is joined without adding a separator, so saveFolder must already end in a slash.
QString NfceEngineSettings::documentPath(const QString &chave) const
{
    return saveFolder + QStringLiteral("NFCe/") + chave + QStringLiteral("-nfe.xml");
}

QString NfceEngineSettings::unsentDocumentPath(const QString &chave) const
{
    return saveFolder + QStringLiteral("NFCe/") + chave + QStringLiteral("-nfe-nao-enviada.xml");
}

} // namespace tkavlo::checkout
