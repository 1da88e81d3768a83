#pragma once
// What every DANFE output starts from: the document to print, as its signed XML declares it,
// and its two addresses.
#include "model/nfe.hpp"

#include <QString>

#include <string_view>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
}

namespace tkavlo::receipt {

// The document of a signed NFe or of an authorised nfeProc (the file's text or bytes, any
// encoding the reader accepts): what the DANFE prints is what the XML declares, text cleaned
// as it was signed, protocol included. Throws fiscal::EFiscalError when the text holds no NF-e.
fiscal::NFe documentoDoXml(std::string_view xml);
// The signed XML a NotaFiscal holds (after signing, loading or the authority's answer) read
// back; its model only when it holds no XML at all.
fiscal::NFe documentoDaNota(const fiscal::NotaFiscal &nota);

// `nfe` when given, else the first document of the engine drawn from its XML; with neither,
// throws reports::ReportError "Componente NFe não atribuído".
fiscal::NFe documentoDanfe(const fiscal::NFe *nfe, fiscal::NFeEngine *engine);

// A document issued offline that the authority has not authorised yet: its DANFE carries the
// copy it is ("Via Consumidor", "Via do Estabelecimento") and both copies are printed.
bool contingenciaPendente(const fiscal::NFe &n);

// The cancellation registered by the authority (retEvento of a procEventoNFe, 110111/110112).
struct CancelamentoDanfe {
    QString nProt;
    fiscal::DataHora dhRegEvento;
    bool vazio() const { return nProt.isEmpty(); }
};
// Read from the procEventoNFe text (or a retEvento); empty when it holds no registered
// cancellation.
CancelamentoDanfe cancelamentoDoXml(std::string_view procEventoNFe);

// QR-code content and consultation address: from the document's supplementary group, else
// asked of the attached engine (left empty without one).
struct EnderecosDanfe {
    QString qrCode, urlChave;
};
EnderecosDanfe enderecosDanfe(const fiscal::NFe &n, fiscal::NFeEngine *engine);

} // namespace tkavlo::receipt
