// sefaz-sim applies the reform's rules (NT 2025.002-RTC) to a document carrying IBS/CBS: each
// broken rule answers its rejection code; values within the 0,01 tolerance pass.
#include <gtest/gtest.h>

#include "RegrasReforma.h"
#include "fiscal/exchange/Soap.h"

using tkavlo::fiscal::exchange::XmlLido;

namespace {

// Emitted 2026: a standard item (base 73,80) and one reduced by 60 % (base 45,00).
const std::string kDocumento =
    "<infNFe><ide><dhEmi>2026-12-15T10:00:00-03:00</dhEmi></ide>"
    "<det nItem=\"1\"><imposto><IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>73.80</vBC>"
    "<gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.07</vIBSUF></gIBSUF>"
    "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.07</vIBS>"
    "<gCBS><pCBS>0.9000</pCBS><vCBS>0.66</vCBS></gCBS></gIBSCBS></IBSCBS></imposto></det>"
    "<det nItem=\"2\"><imposto><IBSCBS><CST>200</CST><cClassTrib>200034</cClassTrib><gIBSCBS><vBC>45.00</vBC>"
    "<gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400</pAliqEfet></gRed>"
    "<vIBSUF>0.02</vIBSUF></gIBSUF>"
    "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.02</vIBS>"
    "<gCBS><pCBS>0.9000</pCBS><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed>"
    "<vCBS>0.16</vCBS></gCBS></gIBSCBS></IBSCBS></imposto></det>"
    "<total><ICMSTot/><IBSCBSTot><vBCIBSCBS>118.80</vBCIBSCBS><gIBS>"
    "<gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSUF>0.09</vIBSUF></gIBSUF>"
    "<gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSMun>0.00</vIBSMun></gIBSMun>"
    "<vIBS>0.09</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gIBS>"
    "<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>0.82</vCBS><vCredPres>0.00</vCredPres>"
    "<vCredPresCondSus>0.00</vCredPresCondSus></gCBS></IBSCBSTot></total></infNFe>";

std::string trocar(std::string texto, const std::string& de, const std::string& para) {
    const auto p = texto.find(de);
    if (p == std::string::npos) ADD_FAILURE() << "not in the document: " << de;
    else texto.replace(p, de.size(), para);
    return texto;
}

// Without the part from `inicio` to the end of `fim` (inclusive).
std::string semTrecho(std::string texto, const std::string& inicio, const std::string& fim) {
    const auto a = texto.find(inicio), b = texto.find(fim, a);
    if (a == std::string::npos || b == std::string::npos) ADD_FAILURE() << "not in the document: " << inicio;
    else texto.erase(a, b + fim.size() - a);
    return texto;
}

int veredito(const std::string& documento) {
    auto lido = XmlLido::ler(documento);
    if (!lido) return -1;
    const auto r = sefazsim::verificarReforma(lido->raiz());
    return r ? r->cStat : 0;
}

}  // namespace

TEST(RegrasReforma, CadaRegraQuebradaTemSeuCodigo) {
    const struct {
        const char* caso;
        std::string documento;
        int cStat;
    } casos[] = {
        {"as issued", kDocumento, 0},
        {"CBS 0,01 above, total with it: within the tolerance",
         trocar(trocar(kDocumento, "<vCBS>0.66</vCBS>", "<vCBS>0.67</vCBS>"), "<vCBS>0.82</vCBS>", "<vCBS>0.83</vCBS>"), 0},
        {"unknown CST", trocar(kDocumento, "<CST>000</CST>", "<CST>001</CST>"), 1020},
        {"unknown classification", trocar(kDocumento, "000001", "999999"), 1023},
        {"classification of another CST", trocar(kDocumento, "<CST>200</CST>", "<CST>000</CST>"), 1024},
        {"classification not allowed in NFC-e", trocar(kDocumento, "000001", "000002"), 1025},
        {"CST 410 with the group", trocar(trocar(kDocumento, "<CST>000</CST>", "<CST>410</CST>"), "000001", "410999"), 1021},
        {"group missing", semTrecho(kDocumento, "<gIBSCBS><vBC>73.80", "</gIBSCBS>"), 1022},
        {"IBS UF rate of another year", trocar(kDocumento, "2026-12-15", "2027-01-04"), 1026},
        {"IBS UF rate", trocar(kDocumento, "<pIBSUF>0.1000</pIBSUF><vIBSUF>", "<pIBSUF>0.0500</pIBSUF><vIBSUF>"), 1026},
        {"IBS municipal rate", trocar(kDocumento, "<pIBSMun>0.0000</pIBSMun>", "<pIBSMun>0.0500</pIBSMun>"), 1036},
        {"CBS rate", trocar(kDocumento, "<pCBS>0.9000</pCBS><vCBS>", "<pCBS>1.0000</pCBS><vCBS>"), 1037},
        {"reduction where the CST has none",
         trocar(kDocumento, "<pIBSUF>0.1000</pIBSUF><vIBSUF>0.07",
                "<pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.1000</pAliqEfet></gRed><vIBSUF>0.07"),
         1032},
        {"reduction of the CBS missing",
         trocar(kDocumento, "<gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed>", ""), 1079},
        {"reduction other than the classification's", trocar(kDocumento, "<pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400",
                                                            "<pRedAliq>40.0000</pRedAliq><pAliqEfet>0.0400"), 1034},
        {"effective rate", trocar(kDocumento, "<pAliqEfet>0.0400</pAliqEfet>", "<pAliqEfet>0.0600</pAliqEfet>"), 1035},
        {"IBS UF value", trocar(kDocumento, "<vIBSUF>0.07</vIBSUF>", "<vIBSUF>0.09</vIBSUF>"), 1041},
        {"CBS value 0,02 off", trocar(kDocumento, "<vCBS>0.66</vCBS>", "<vCBS>0.68</vCBS>"), 1069},
        {"item vIBS", trocar(kDocumento, "<vIBS>0.07</vIBS>", "<vIBS>0.08</vIBS>"), 1150},
        {"total base", trocar(kDocumento, "<vBCIBSCBS>118.80", "<vBCIBSCBS>118.81"), 1076},
        {"total IBS UF", trocar(kDocumento, "<vIBSUF>0.09</vIBSUF>", "<vIBSUF>0.08</vIBSUF>"), 1080},
        {"total IBS", trocar(kDocumento, "<vIBS>0.09</vIBS>", "<vIBS>0.10</vIBS>"), 1085},
        {"total CBS", trocar(kDocumento, "<vCBS>0.82</vCBS>", "<vCBS>0.83</vCBS>"), 1091},
        {"totals missing", semTrecho(kDocumento, "<IBSCBSTot>", "</IBSCBSTot>"), 1119},
        {"totals without items", "<infNFe><ide><dhEmi>2026-12-15T10:00:00-03:00</dhEmi></ide><det nItem=\"1\"><imposto/></det>"
                                 "<total><IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS></IBSCBSTot></total></infNFe>", 1118},
    };
    for (const auto& c : casos) EXPECT_EQ(veredito(c.documento), c.cStat) << c.caso;
}
