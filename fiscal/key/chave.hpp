#pragma once
// The 44-digit access key of an NF-e/NFC-e: building, check digit and validation.
//
//  pos  1-2  cUF | 3-6 AAMM | 7-20 CNPJ (or 000+CPF) | 21-22 model | 23-25 series
//  pos 26-34 nNF | 35 tpEmis | 36-43 cNF | 44 check digit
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
// unchanged. The issuer document is stripped of non-digits and left-padded to 14.
std::string GerarChaveAcesso(int cUF, const DataHora& dEmi, std::string_view cnpjCpf, int serie, int site,
                             int modelo, int64_t cNF, int tpEmis, int64_t nNF);

// Check digit with weights 2..9 from the right; returns '0'..'9'.
char Modulo11(std::string_view digitos, int pesoInicial = 2, int pesoFinal = 9);

// True for a well-formed key: 44 digits (non-digits are ignored), check digit, state code,
// month, and the issuer's CNPJ (or CPF for series 910-969) check digits.
bool ValidarChave(std::string_view chave);

// The reason a key is invalid, in Portuguese; "" for a valid key (same rules as ValidarChave).
std::string MotivoChaveInvalida(std::string_view chave);

// Pieces of a key (digits only, 44 long).
struct PartesChave {
    int cUF = 0, ano = 0, mes = 0, modelo = 0, serie = 0, tpEmis = 0, cDV = 0;
    int64_t nNF = 0, cNF = 0;
    std::string documento;  // 14 digits
};
PartesChave DecomporChave(std::string_view chave44);

}  // namespace tkavlo::fiscal
