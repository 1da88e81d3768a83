/*
 * Reads an NFC-e's XML from disk or from its NFCE row and restores the file from the database when
 * needed.
 */
#include "checkout/XmlDaNfce.h"

#include "data/Sql.h"
#include "fiscal/exchange/Soap.h"

#include <QFile>
#include <QFileInfo>

namespace tkavlo::checkout {

QString lerXml(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool xmlAutorizado(const QString &xml)
{
    // A plain text search, not a parse: it checks no signature or protocol value.
    return xml.contains(QLatin1String("<protNFe")) && xml.contains(QLatin1String("<nProt>"));
}

QString xmlNoBanco(QSqlDatabase db, const QString &chave)
{
    const QVariant v = sql::scalar(db, QStringLiteral("select XML_NFCE from NFCE where NOTA_FISCAL_CHAVE = ?"), {chave});
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

bool restaurarXml(QSqlDatabase db, const QString &chave, const QString &arquivo)
{
    const QString local = lerXml(arquivo);
    if (xmlAutorizado(local))
        return true;
    const QString banco = xmlNoBanco(db, chave);
    // A copy without authorisation may fill a missing file but does not replace an existing one.
    if (!banco.isEmpty() && (local.isEmpty() || xmlAutorizado(banco)))
        fiscal::exchange::gravarArquivo(arquivo.toStdString(), banco.toUtf8().toStdString());
    // True means that a file exists, not that it is authorised.
    return QFileInfo(arquivo).isFile();
}

} // namespace tkavlo::checkout
