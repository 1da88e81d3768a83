#pragma once
// GTIN (EAN/UPC) codes as the NF-e declares them in cEAN and cEANTrib.
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

// The literal an item without a GTIN declares.
inline constexpr std::string_view kSemGtin = "SEM GTIN";

// GTIN-8, -12, -13 or -14 with the right check digit (the authority's test).
bool GtinValido(std::string_view codigo);

// A restricted-circulation number: the shop's own or a variable-measure code (GTIN-13 prefixes
// 02, 04 and 20-29, GTIN-12 numbers 2 and 4, GTIN-8 prefixes 0 and 2). It names no product
// outside the shop.
bool GtinDeUsoInterno(std::string_view codigo);

// What the document declares for a barcode: the code itself when it is a valid GTIN of general
// circulation, else "SEM GTIN" (no code, a wrong check digit, an in-store code).
std::string GtinDeclarado(std::string_view codigo);

}  // namespace tkavlo::fiscal
