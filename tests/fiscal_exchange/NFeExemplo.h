#pragma once
// Test and demo documents: a bare NFC-e (layout 4.00) with a valid access key, as the
// document writer would produce it before signing.
#include <string>

namespace tkavlo::fiscal::exchange::teste {

struct ParametrosNFe {
    std::string cnpj = "11222333000181";
    int cUF = 43;
    int tpAmb = 2;
    int serie = 1;
    int nNF = 1;
    int itens = 1;
    std::string descricaoItem = "PRODUTO DE TESTE";  // first item's description
    std::string descricaoUltimoItem;                 // last item's, when there are several
    int cNF = 12345678;
};

// Access key with its check digit.
std::string chaveNFe(const ParametrosNFe& p);
// The NFe element (no declaration, no signature, no infNFeSupl).
std::string nfceExemplo(const ParametrosNFe& p);

}  // namespace tkavlo::fiscal::exchange::teste
