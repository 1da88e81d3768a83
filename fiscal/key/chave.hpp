#pragma once
// The 44-character access key of an NF-e/NFC-e: building, check digit and validation.
//
//  pos  1-2  cUF | 3-6 AAMM | 7-20 CNPJ (or 000+CPF) | 21-22 model | 23-25 series
//  pos 26-34 nNF | 35 tpEmis | 36-43 cNF | 44 check digit
// Positions 7-18 may hold capital letters (alphanumeric CNPJ); every other position is a digit.
// Each character counts as its ASCII code - 48 in the check digit.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/datahora.hpp"

namespace tkavlo::fiscal {

// The twenty codes a drawn cNF may never take (besides the document number).
bool CNFProibido(int64_t cNF);

// Draws a random cNF in 0..99,999,998 that is neither forbidden nor equal to nNF.
int64_t SortearCNF(int64_t nNF);
// Same rule over any source of draws (the other overload uses a seeded mt19937_64).
int64_t SortearCNF(int64_t nNF, const std::function<int64_t()>& sorteio);

// Builds the key. `site` is -1 for NF-e/NFC-e (eight-digit code). A cNF of 0 or -1 is
// drawn (see SortearCNF); below -1 it becomes 0 without drawing; any other value is used
// unchanged. The issuer document keeps its digits and letters (in capitals), left-padded to 14.
std::string GerarChaveAcesso(int cUF, const DataHora& dEmi, std::string_view cnpjCpf, int serie, int site,
                             int modelo, int64_t cNF, int tpEmis, int64_t nNF);

// Check digit with weights 2..9 from the right over digits and capital letters (ASCII - 48;
// other characters are skipped); returns '0'..'9'.
char Modulo11(std::string_view digitos, int pesoInicial = 2, int pesoFinal = 9);

// True for a well-formed key: 44 characters (mask characters are ignored, letters taken in
// capitals) with letters only in positions 7-18, check digit, state code, month, and the
// issuer's CNPJ (or CPF for series 910-969) check digits.
bool ValidarChave(std::string_view chave);

// The reason a key is invalid, in Portuguese; "" for a valid key (same rules as ValidarChave).
std::string MotivoChaveInvalida(std::string_view chave);

// The key in a text: a leading "NFe" (the infNFe Id) and mask characters dropped, letters in
// capitals. A key never starts with a letter, so the prefix cannot be taken for part of it.
std::string ChaveDe(std::string_view texto);

// True for 44 characters, digits except capital letters in positions 7-18.
bool FormatoChave(std::string_view chave44);

// Pieces of a key (44 characters in the form FormatoChave accepts; else all zero).
struct PartesChave {
    int cUF = 0, ano = 0, mes = 0, modelo = 0, serie = 0, tpEmis = 0, cDV = 0;
    int64_t nNF = 0, cNF = 0;
    std::string documento;  // 14 characters (an alphanumeric CNPJ keeps its letters)
};
PartesChave DecomporChave(std::string_view chave44);

}  // namespace tkavlo::fiscal
