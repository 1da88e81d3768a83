#pragma once
// Reading NF-e/NFC-e XML back into the model (libxml2). The reader mirrors the writer and
// also accepts documents written by other software (indentation, namespace prefixes,
// fields in either NFe or nfeProc form).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/nfe.hpp"

namespace tkavlo::fiscal {

inline constexpr std::size_t kTamanhoMaximoXml = 16u * 1024u * 1024u;

// Bytes of a file or text -> UTF-8 text with the UTF-8 declaration in front. Converts
// UTF-16 (BOM) and declared non-UTF-8 encodings; decodes the HTML named accented letters
// (&aacute; ... &Ccedil;) that some software writes. Throws EFiscalError with a Portuguese
// message for oversized input, unknown encodings and invalid UTF-8.
std::string PrepararTextoXml(std::string_view bytes);

// Splits a text holding one or several documents: each piece ends at "</NFe>", or at the
// "</nfeProc>" that closes the protocol right after it. Pieces carry no declaration.
std::vector<std::string> SepararDocumentos(std::string_view texto);

// Parses one document (root NFe or nfeProc). Throws EFiscalError for XML that is not
// well-formed or that is not an NF-e.
NFe LerNFe(std::string_view xml);

}  // namespace tkavlo::fiscal
