#pragma once
// Where the fiscal engine left the document of an NFC-e key: the NFCe folder of the sale's
// month under the installation folder (<home>/Danfes/<yyyyMM>/NFCe/<key>-nfe.xml).
#include <QDate>
#include <QString>

#include <optional>

namespace tkavlo::history {

// The file the engine writes for a key issued in the month of `data`.
QString caminhoXmlNfce(const QString &home, const QString &chave, const QDate &data);

// The stored document of a key: first in the month of `data` (the sale's launch date),
// then in the month written in the key itself (digits 3 to 6, yymm). The file name is
// matched ignoring letter case, since copies made on other systems may spell the
// extension "-nfe.XML". Nothing when no such file exists.
std::optional<QString> localizaXmlNfce(const QString &home, const QString &chave, const QDate &data = QDate());

} // namespace tkavlo::history
