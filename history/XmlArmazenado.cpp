/*
 * Builds and searches the paths of stored NFC-e XML files, which lie in one folder per month under
 * the home directory. The search tries the given date's month first, then the month inside the
 * key.
 */
#include "history/XmlArmazenado.h"

#include <QDir>
#include <QFileInfo>

namespace tkavlo::history {

namespace {

QString pastaDoMes(const QString &home, const QString &yyyymm)
{
    return QDir(home).filePath(QStringLiteral("Danfes/") + yyyymm + QStringLiteral("/NFCe"));
}

std::optional<QString> procura(const QString &pasta, const QString &nome)
{
    const QString exato = QDir(pasta).filePath(nome);
    if (QFileInfo(exato).isFile())
        return exato;
    // Reached only when the exact name is absent; it finds files whose name differs in letter case
    // on case-sensitive systems.
    const QStringList arquivos = QDir(pasta).entryList(QDir::Files);
    for (const QString &a : arquivos)
        if (a.compare(nome, Qt::CaseInsensitive) == 0)
            return QDir(pasta).filePath(a);
    return std::nullopt;
}

} // namespace

QString caminhoXmlNfce(const QString &home, const QString &chave, const QDate &data)
{
    return QDir(pastaDoMes(home, data.toString(QStringLiteral("yyyyMM")))).filePath(chave + QStringLiteral("-nfe.xml"));
}

std::optional<QString> localizaXmlNfce(const QString &home, const QString &chave, const QDate &data)
{
    const QString nome = chave.trimmed() + QStringLiteral("-nfe.xml");
    QStringList meses;
    if (data.isValid())
        meses << data.toString(QStringLiteral("yyyyMM"));
    // Characters 3 to 6 of the key hold year and month: a key starting 352403 gives 202403. This
    // also covers an invalid date.
    if (chave.size() >= 6)
        meses << QStringLiteral("20") + chave.mid(2, 4);
    for (const QString &mes : std::as_const(meses))
        if (std::optional<QString> f = procura(pastaDoMes(home, mes), nome))
            return f;
    return std::nullopt;
}

} // namespace tkavlo::history
