#pragma once
// Document model of an NF-e/NFC-e, layout 4.00, restricted to the groups an NFC-e uses.
//
// Names follow the published layout. Money and quantities are Decimal4 (fixed point, four
// decimals); unit values (vUnCom, vUnTrib) are double. Code fields that the writer decides
// on are enums (core/tipos.hpp); other codes are kept as the layout's text ("01", "102").
// An int field left at its "unset" value (-1, or 0 where the layout has no code 0) is not
// written when the layout makes it optional.
#include <cstdint>
#include <string>
#include <vector>

#include "core/datahora.hpp"
#include "core/decimal.hpp"
#include "core/tipos.hpp"

namespace tkavlo::fiscal {

struct InfNFe {
    std::string ID;  // "NFe" + 44 digits, set by the writer
    double versao = 4.00;
};

struct NFref {
    std::string refNFe;  // key of a referenced NF-e/NFC-e (the only kind kept)
};

struct Ide {
    int cUF = 0;
    int64_t cNF = 0;  // 0: drawn by the writer when the key is built
    std::string natOp;
    int indPag = 0;  // not written in layout 4.00
    int modelo = 65;
    int serie = 0;
    int64_t nNF = 0;
    DataHora dEmi;
    DataHora dSaiEnt;  // written for model 55 only
    int tpNF = 1;
    int idDest = 1;
    int cMunFG = 0;
    int tpImp = 4;
    TpEmis tpEmis = TpEmis::teNormal;
    int cDV = 0;
    TpAmb tpAmb = TpAmb::taHomologacao;
    int finNFe = 1;
    int indFinal = 1;
    int indPres = 1;
    int indIntermed = -1;  // -1: not set
    int procEmi = 0;
    std::string verProc = "NFeEngine";
    DataHora dhCont;
    std::string xJust;
    std::vector<NFref> NFrefs;
};

struct Endereco {
    std::string xLgr, nro, xCpl, xBairro;
    int cMun = 0;
    std::string xMun, UF, CEP;
    int cPais = 1058;
    std::string xPais = "BRASIL";
    std::string fone;
};

struct Emit {
    std::string CNPJCPF, xNome, xFant;
    Endereco EnderEmit;
    std::string IE, IEST, IM, CNAE;
    CRT crt = CRT::crtSimplesNacional;
};

struct Avulsa {
    std::string CNPJ;  // the group is written only when filled (other fields not kept)
};

struct Dest {
    std::string CNPJCPF, idEstrangeiro, xNome;
    Endereco EnderDest;
    IndIEDest indIEDest = IndIEDest::inNaoContribuinte;
    std::string IE, ISUF, IM, email;
};

struct AutXML {
    std::string CNPJCPF;
};

struct Prod {
    int nItem = 0;
    std::string cProd, cEAN, cBarra, xProd, NCM, CEST;
    std::string indEscala;  // "S" / "N" / ""
    std::string CNPJFab, cBenef, EXTIPI, CFOP, uCom;
    Decimal4 qCom;
    double vUnCom = 0;
    Decimal4 vProd;
    std::string cEANTrib, cBarraTrib, uTrib;
    Decimal4 qTrib;
    double vUnTrib = 0;
    Decimal4 vFrete, vSeg, vDesc, vOutro;
    int indTot = 1;
    std::string xPed, nItemPed;
};

// One ICMS group for every variant; the writer picks ICMSxx by CST (regime normal) or
// ICMSSNxxx by CSOSN (Simples Nacional) and writes the fields of that variant.
struct ICMS {
    int orig = 0;
    std::string CST;    // "00", "20", "40", "41", "50", "60", "90"
    std::string CSOSN;  // "101", "102", "103", "300", "400", "500", "900"
    int modBC = 3;
    Decimal4 vBC, pRedBC, pICMS, vICMS;
    Decimal4 vBCFCP, pFCP, vFCP;
    int modBCST = 4;
    Decimal4 pMVAST, pRedBCST, vBCST, pICMSST, vICMSST, vBCFCPST, pFCPST, vFCPST;
    Decimal4 vBCSTRet, pST, vICMSSubstituto, vICMSSTRet, vBCFCPSTRet, pFCPSTRet, vFCPSTRet;
    Decimal4 pRedBCEfet, vBCEfet, pICMSEfet, vICMSEfet;
    Decimal4 pCredSN, vCredICMSSN;
    Decimal4 vICMSDeson;
    int motDesICMS = 0;  // 0: not set
};

// PIS and COFINS share one shape; p is the rate (pPIS / pCOFINS), v the value.
struct PISCOFINS {
    std::string CST;  // "01", "02", "03", "04".."09", "49".."99"
    Decimal4 vBC, p, v, qBCProd, vAliqProd;
};

// One tax of the IBS/CBS group (gIBSUF, gIBSMun, gCBS): its rate, the reduction group
// (gRed: pRedAliq and the effective rate pAliqEfet) when `gRed` is set, and its value.
struct TributoIbsCbs {
    Decimal4 p;
    bool gRed = false;
    Decimal4 pRedAliq, pAliqEfet;
    Decimal4 v;
};

// IBS/CBS of an item (consumption-tax reform): written when CST is set; gIBSCBS only when
// `gIBSCBS` is set (the CST requires it).
struct IBSCBS {
    std::string CST, cClassTrib;
    bool gIBSCBS = false;
    Decimal4 vBC;
    TributoIbsCbs gIBSUF, gIBSMun, gCBS;
    Decimal4 vIBS;
};

struct Imposto {
    Decimal4 vTotTrib;
    ICMS icms;
    PISCOFINS PIS, COFINS;
    IBSCBS ibscbs;
};

struct Det {
    Prod prod;
    Imposto imposto;
    std::string infAdProd;
};

struct ICMSTot {
    Decimal4 vBC, vICMS, vICMSDeson, vFCPUFDest, vICMSUFDest, vICMSUFRemet, vFCP, vBCST, vST, vFCPST, vFCPSTRet;
    Decimal4 qBCMono, vICMSMono, qBCMonoReten, vICMSMonoReten, qBCMonoRet, vICMSMonoRet;
    Decimal4 vProd, vFrete, vSeg, vDesc, vII, vIPI, vIPIDevol, vPIS, vCOFINS, vOutro, vNF, vTotTrib;
};

// IBSCBSTot: the sums of the items' IBSCBS; written when an item carries the group, gIBS and
// gCBS when an item carries gIBSCBS (`gIBSCBS`).
struct IBSCBSTot {
    bool presente = false, gIBSCBS = false;
    Decimal4 vBCIBSCBS, vIBSUF, vIBSMun, vIBS, vCBS;
};

struct Total {
    ICMSTot icmsTot;
    IBSCBSTot ibscbsTot;
};

struct Transp {
    ModFrete modFrete = ModFrete::mfSemFrete;
};

struct DetPag {
    int indPag = -1;          // -1: not set
    std::string tPag;         // "01" cash, "03" credit card, "17" PIX, "99" other ...
    std::string xPag;
    Decimal4 vPag;
    DataHora dPag;
    std::string CNPJPag, UFPag;
    int tpIntegra = 0;        // 0: no card group
    std::string CNPJ, tBand, cAut, CNPJReceb, idTermPag;
};

struct Pag {
    std::vector<DetPag> detPag;
    Decimal4 vTroco;
};

// Intermediary of the sale (marketplace), written when CNPJ is filled.
struct InfIntermed {
    std::string CNPJ, idCadIntTran;
};

struct ObsCampo {
    std::string xCampo, xTexto;
};

struct ProcRef {
    std::string nProc;
    int indProc = 0;
    std::string tpAto;
};

struct InfAdic {
    std::string infAdFisco, infCpl;
    std::vector<ObsCampo> obsCont, obsFisco;
    std::vector<ProcRef> procRef;
};

struct InfRespTec {
    std::string CNPJ, xContato, email, fone;
    int idCSRT = 0;          // written with hashCSRT when both are set
    std::string hashCSRT;    // base64 of SHA-1(CSRT + key), filled by the caller
};

struct InfNFeSupl {
    std::string qrCode, urlChave;
};

struct Signature {
    std::string URI, DigestValue, SignatureValue, X509Certificate;
};

// Authorisation protocol (protNFe/infProt) of an nfeProc.
struct ProcNFe {
    TpAmb tpAmb = TpAmb::taHomologacao;
    std::string verAplic, chNFe;
    DataHora dhRecbto;
    std::string nProt, digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
};

struct NFe {
    InfNFe infNFe;
    Ide ide;
    Emit emit;
    Avulsa avulsa;
    Dest dest;
    std::vector<AutXML> autXML;
    std::vector<Det> det;
    Total total;
    Transp transp;
    Pag pag;
    InfIntermed infIntermed;
    InfAdic infAdic;
    InfRespTec infRespTec;
    InfNFeSupl infNFeSupl;
    Signature signature;
    ProcNFe procNFe;
};

}  // namespace tkavlo::fiscal
