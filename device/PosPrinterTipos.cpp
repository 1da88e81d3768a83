/*
 * Lists the names of the printer models and code pages, and maps a model to the command set that
 * drives it. Both lists follow the order of their enums, so a name's position equals its
 * enumerator's value.
 */
#include "PosPrinterTipos.h"

namespace tkavlo::tef {

QStringList nomesModelosPosPrinter()
{
    // ppEscDaruma is 3 and sits at index 3. A model added to the enum needs its name at the same
    // position here.
    return {QStringLiteral("ppTexto"),      QStringLiteral("ppEscPosEpson"), QStringLiteral("ppEscBematech"),
            QStringLiteral("ppEscDaruma"),  QStringLiteral("ppEscVox"),      QStringLiteral("ppEscDiebold"),
            QStringLiteral("ppEscEpsonP2"), QStringLiteral("ppCustomPos"),   QStringLiteral("ppEscPosStar"),
            QStringLiteral("ppEscZJiang"),  QStringLiteral("ppEscGPrinter"), QStringLiteral("ppEscDatecs"),
            QStringLiteral("ppEscSunmi"),   QStringLiteral("ppExterno")};
}

QStringList nomesPaginasCodigo()
{
    return {QStringLiteral("pcNone"), QStringLiteral("pc437"),  QStringLiteral("pc850"), QStringLiteral("pc852"),
            QStringLiteral("pc860"),  QStringLiteral("pcUTF8"), QStringLiteral("pc1252")};
}

ConjuntoComandos conjuntoDoModelo(TPosPrinterModelo modelo)
{
    switch (modelo) {
    case ppTexto:
    case ppExterno: // printed by an outside driver: plain text
        return ConjuntoComandos::Texto;
    case ppEscBematech:
        return ConjuntoComandos::EscBema;
    case ppEscDaruma:
        return ConjuntoComandos::Daruma;
    // A new model lands here unless it gets a case of its own, and would be sent Epson commands.
    default: // Vox, Diebold, Epson P2, Custom, Star, ZJiang, GPrinter, Datecs, Sunmi speak Epson's set
        return ConjuntoComandos::EscPos;
    }
}

} // namespace tkavlo::tef
