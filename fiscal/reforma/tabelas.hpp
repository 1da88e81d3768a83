#pragma once
// The IBS/CBS classification tables of the authority (cClassTrib and CST indicators), as
// compiled in from fiscal/reforma/*.tsv.
#include <string>

#include "core/decimal.hpp"

namespace tkavlo::fiscal::reforma {

struct ClassificacaoTributaria {
    std::string cst, cClassTrib;
    Decimal4 pRedIBS, pRedCBS;  // reduction of the rate, in percent
    bool tribRegular = false, credPresOper = false, monofasia = false, estornoCred = false;
    bool nfe = false, nfce = false;  // allowed in model 55 / 65
};

struct CstIbsCbs {
    std::string cst;  // three digits
    bool gIBSCBS = false, gIBSCBSMono = false, gRed = false, gDif = false, gTransfCred = false;
    bool gCredPresIBSZFM = false, gAjusteCompet = false, redutorBC = false;
};

// Null when the table has no such code.
const ClassificacaoTributaria* BuscarClassificacao(const std::string& cClassTrib);
const CstIbsCbs* BuscarCst(const std::string& cst);

}  // namespace tkavlo::fiscal::reforma
