#pragma once
// The document of an NFC-e as every till of its company reaches it. NFCE.XML_NFCE holds the
// signed document as sent (stored with the key), replaced by the authorised procNFe when the
// authorisation is recorded; the till's own file (Danfes/<aaaamm>/NFCe/<key>-nfe.xml) is a
// copy, written back from the database when it is missing or lacks the protocol.
#include <QSqlDatabase>
#include <QString>

namespace tkavlo::checkout {

// The text of a file ("" when it cannot be read).
QString lerXml(const QString &arquivo);
// Whether a document holds the authority's protocol (an nfeProc with protNFe).
bool xmlAutorizado(const QString &xml);
// The stored document of a key ("" when none).
QString xmlNoBanco(QSqlDatabase db, const QString &chave);
// Makes `arquivo` hold the best document known of `chave`: the database's when the file is
// missing, or lacks the protocol the database's has. True when the file exists afterwards.
bool restaurarXml(QSqlDatabase db, const QString &chave, const QString &arquivo);

} // namespace tkavlo::checkout
