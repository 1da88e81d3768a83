#pragma once
// The thermal printer that prints the DANFE NFC-e in ESC/POS, from the local settings file
// (travek.ini, section [DANFE_POS]). With PORTA empty or absent the DANFE goes to the
// system printer (IMPRESSORA_NFCE) as before.
//
//   [DANFE_POS]
//   PORTA=/dev/usb/lp0          ; TCP:host:9100, /dev/ttyUSB0, CUPS:fila, a file...
//   MODELO=ppEscPosEpson        ; a model name of TPosPrinter (or its position)
//   COLUNAS=48                  ; characters per line of the normal font (48, 42...)
//   PAGINA_CODIGO=pc850         ; pc437, pc850, pc852, pc860, pcUTF8, pc1252, pcNone
//   SERIAL=BAUD=9600 DATA=8 PARITY=N STOP=1 HANDSHAKE=0
//   LINHAS_ENTRE_CUPONS=4       ; lines fed before the cut
#include "device/TPosPrinter.h"

#include <QString>

namespace tkavlo::receipt {

struct ConfiguracaoDanfePos {
    QString porta;
    tef::TPosPrinterModelo modelo = tef::ppEscPosEpson;
    tef::TPosPaginaCodigo pagina = tef::pc850;
    int colunas = 48;
    QString serial;
    int linhasEntreCupons = 4;
    int espacoLinhas = 0;

    bool ativa() const { return !porta.trimmed().isEmpty(); }
    // Throws tef::TefError naming the key when a model, code page or number is not understood.
    static ConfiguracaoDanfePos ler(const QString &arquivoIni);
    void aplicar(tef::TPosPrinter &impressora) const;
};

} // namespace tkavlo::receipt
