#pragma once
#include "DispositivoSerial.h"
#include "PortaImpressora.h"
#include "PosPrinterTipos.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace tkavlo::tef {

// The receipt-printer driver: text with tags in, the model's commands out to the port.
class TPosPrinter {
public:
    TPosPrinterModelo Modelo = ppEscPosEpson;
    TPosPaginaCodigo PaginaDeCodigo = pc850;
    QString Porta;
    int ColunasFonteNormal = 48;
    int LinhasEntreCupons = 4;
    int EspacoEntreLinhas = 0;
    DispositivoSerial Device;

    int ColunasFonteExpandida() const { return ColunasFonteNormal / 2; }
    int ColunasFonteCondensada() const { return ColunasFonteNormal * 4 / 3; }

    // Opens the port; throws TefError ("Porta não definida" for an empty port).
    void Ativar();
    void Desativar() { m_porta.reset(); }
    bool Ativo() const { return m_porta != nullptr; }
    // Translates and sends; the bytes sent last stay in Buffer.
    void Imprimir(const QString &texto);
    QByteArray traduzir(const QString &texto) const;
    const QByteArray &Buffer() const { return m_buffer; }

private:
    std::unique_ptr<PortaImpressora> m_porta;
    QByteArray m_buffer;
};

} // namespace tkavlo::tef
