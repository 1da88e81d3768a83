/*
 * Defines the printer models, code pages and command sets that the printing code chooses between.
 */
#pragma once
#include <QStringList>

namespace tkavlo::tef {

// Values run from 0 without gaps, so each one indexes its name in `nomesModelosPosPrinter`.
enum TPosPrinterModelo {
    ppTexto, ppEscPosEpson, ppEscBematech, ppEscDaruma, ppEscVox, ppEscDiebold, ppEscEpsonP2,
    ppCustomPos, ppEscPosStar, ppEscZJiang, ppEscGPrinter, ppEscDatecs, ppEscSunmi, ppExterno
};
QStringList nomesModelosPosPrinter();

enum TPosPaginaCodigo { pcNone, pc437, pc850, pc852, pc860, pcUTF8, pc1252 };
QStringList nomesPaginasCodigo();

// The command set a model is driven with.
enum class ConjuntoComandos { Texto, EscPos, EscBema, Daruma };
ConjuntoComandos conjuntoDoModelo(TPosPrinterModelo modelo);

} // namespace tkavlo::tef
