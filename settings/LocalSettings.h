#pragma once
#include <QString>

namespace tkavlo {

// Names of the travek.ini sections and keys the till reads and writes.
namespace ini {
inline const QString CaminhoBanco = QStringLiteral("CAMINHO_BANCO");
inline const QString Server = QStringLiteral("SERVER");
inline const QString Caminho = QStringLiteral("CAMINHO");
inline const QString Charset = QStringLiteral("CHARSET");
inline const QString Autenticacao = QStringLiteral("AUTENTICACAO");
inline const QString Usuario = QStringLiteral("USUARIO");
inline const QString Senha = QStringLiteral("SENHA");
inline const QString Caixa = QStringLiteral("CAIXA");
inline const QString CodCaixa = QStringLiteral("COD_CAIXA");
inline const QString Tef = QStringLiteral("TEF");
inline const QString Terminal = QStringLiteral("TERMINAL");
inline const QString ParametrosLocal = QStringLiteral("PARAMETROS_LOCAL");
inline const QString Impressora = QStringLiteral("IMPRESSORA");
inline const QString VersaoNfce = QStringLiteral("VERSAO_NFCE");
inline const QString Csc = QStringLiteral("CSC");
inline const QString IdCsc = QStringLiteral("ID_CSC");
inline const QString Representante = QStringLiteral("REPRESENTANTE");
inline const QString Codigo = QStringLiteral("CODIGO");
inline const QString Nfce = QStringLiteral("NFCE");
inline const QString Ambiente = QStringLiteral("AMBIENTE");
inline const QString Finaliza = QStringLiteral("FINALIZA");
inline const QString Troco = QStringLiteral("TROCO");
} // namespace ini

// Writes a travek.ini for the embedded demo database in `dataFolder`, unless the file exists.
// Its NFC-e environment is homologation: demo sales never become real fiscal documents.
// Returns true when it wrote one.
bool writeDefaultSettings(const QString &settingsFile, const QString &dataFolder);

} // namespace tkavlo
