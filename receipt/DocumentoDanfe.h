#pragma once
// What every DANFE output starts from: the document to print and its two addresses.
#include "model/nfe.hpp"

#include <QString>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::receipt {

// `nfe` when given, else the first document of the engine; with neither, throws
// reports::ReportError "Componente NFe não atribuído".
const fiscal::NFe &documentoDanfe(const fiscal::NFe *nfe, fiscal::NFeEngine *engine);

// QR-code content and consultation address: from the document's supplementary group, else
// asked of the attached engine (left empty without one).
struct EnderecosDanfe {
    QString qrCode, urlChave;
};
EnderecosDanfe enderecosDanfe(const fiscal::NFe &n, fiscal::NFeEngine *engine);

} // namespace tkavlo::receipt
