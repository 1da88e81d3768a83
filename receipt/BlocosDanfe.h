#pragma once
// Texts shared by the sale and the cancellation layouts.
#include "DANFCeSettings.h"

#include "model/nfe.hpp"

#include <QImage>
#include <QString>
#include <QStringList>

namespace tkavlo::receipt {

QString qs(const std::string &s);  // UTF-8 model text -> QString, trimmed

// Street, number, complement, district, city, state, postcode, phone and, with `comIE`, the
// state registration.
QString linhaEnderecoEmitente(const fiscal::Emit &emit, bool comIE = true);
// "Via Consumidor" or "Via do Estabelecimento", as the settings say.
QString viaDanfe(const DANFCeSettings &cfg);
// "CONSUMIDOR CPF: ...", "CONSUMIDOR CNPJ: ...", "CONSUMIDOR Id. Estrangeiro: ..." or
// "CONSUMIDOR NÃO IDENTIFICADO"; `rotuloEstrangeiro` is "Id." or "ID".
QString identificacaoConsumidor(const fiscal::Dest &dest, const QString &rotuloEstrangeiro = QStringLiteral("Id."));
bool consumidorIdentificado(const fiscal::Dest &dest);
QString enderecoConsumidor(const fiscal::Dest &dest);
// The 44 key digits of a document (from its Id, else from its protocol).
QString chaveAcesso(const fiscal::NFe &nfe);
bool temProtocolo(const fiscal::NFe &nfe);
// ";" becomes a line break.
QString quebrarLinhas(const QString &texto);
// The logo from a file when it exists, else from the text taken as image data; null when
// neither loads.
QImage carregarLogo(const QString &logo);

} // namespace tkavlo::receipt
