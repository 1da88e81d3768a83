/*
 * Builds the XML of an unsigned sample NFC-e and its 44-digit access key from a few parameters.
 * The document embeds the key and repeats its parts in the header, so both must be made from the
 * same values. Equal parameters give equal text, which lets a test name a document by its key
 * without building it. Amounts are summed in whole cents and formatted last.
 */
#include "NFeExemplo.h"

#include <cstdio>

namespace tkavlo::fiscal::exchange::teste {

namespace {
// Output beyond 255 characters is cut off, so the free-length descriptions are joined outside this
// helper.
std::string fmt(const char* f, auto... a) {
    char buf[256];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
}
// 1050 becomes "10.50" and 205 becomes "2.05"; meant for amounts that are not negative.
std::string dinheiro(long centavos) { return fmt("%ld.%02ld", centavos / 100, centavos % 100); }
}  // namespace

std::string chaveNFe(const ParametrosNFe& p) {
    // Gives 43 digits when each value fits its width: 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8. The fixed
    // 2601 is the year and month of the issue date written below, and the single 1 matches tpEmis.
    std::string k = fmt("%02d2601%s65%03d%09d1%08d", p.cUF, p.cnpj.c_str(), p.serie, p.nNF, p.cNF);
    int soma = 0, peso = 2;
    for (int i = static_cast<int>(k.size()) - 1; i >= 0; --i) {
        // Weights run 2 to 9 from the right and start over. For "123" the sum would be 3*2 + 2*3 +
        // 1*4 = 16, the remainder 5 and the digit 6.
        soma += (k[static_cast<size_t>(i)] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    int dv = 11 - soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits.
    if (dv >= 10) dv = 0;
    return k + std::to_string(dv);
}

std::string nfceExemplo(const ParametrosNFe& p) {
    const std::string chave = chaveNFe(p);
    long total = 0;
    std::string det;
    for (int i = 1; i <= p.itens; ++i) {
        // Items cost 1.50, 2.50, 3.50 and so on, so two items total 4.00.
        long valor = 100 * i + 50;
        total += valor;
        // With a single item the first branch wins and descricaoUltimoItem is ignored.
        // Descriptions go into the XML as they are, so the caller must escape them.
        std::string descricao = i == 1                                               ? p.descricaoItem
                                : i == p.itens && !p.descricaoUltimoItem.empty() ? p.descricaoUltimoItem
                                                                                 : fmt("PRODUTO %d", i);
        det += fmt("<det nItem=\"%d\"><prod><cProd>%d</cProd><cEAN>SEM GTIN</cEAN><xProd>", i, i) + descricao +
               "</xProd><NCM>21069090</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>1.0000</qCom><vUnCom>" +
               dinheiro(valor) + "</vUnCom><vProd>" + dinheiro(valor) +
               "</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>1.0000</qTrib><vUnTrib>" + dinheiro(valor) +
               "</vUnTrib><indTot>1</indTot></prod><imposto><ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN>"
               "</ICMSSN102></ICMS></imposto></det>";
    }
    // The same text serves as product total, note total and payment, which keeps the three in
    // agreement.
    const std::string v = dinheiro(total);
    return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"><ide><cUF>" +
           std::to_string(p.cUF) + "</cUF><cNF>" + fmt("%08d", p.cNF) +
           "</cNF><natOp>VENDA</natOp><mod>65</mod><serie>" + std::to_string(p.serie) + "</serie><nNF>" +
           std::to_string(p.nNF) +
           "</nNF><dhEmi>2026-01-15T10:20:30-03:00</dhEmi><tpNF>1</tpNF><idDest>1</idDest><cMunFG>4314902</cMunFG>"
           "<tpImp>4</tpImp><tpEmis>1</tpEmis><cDV>" +
           chave.substr(43) + "</cDV><tpAmb>" + std::to_string(p.tpAmb) +
           "</tpAmb><finNFe>1</finNFe><indFinal>1</indFinal><indPres>1</indPres><procEmi>0</procEmi>"
           "<verProc>tKavlo 0.1</verProc></ide><emit><CNPJ>" +
           p.cnpj +
           "</CNPJ><xNome>EMPRESA DEMONSTRACAO LTDA</xNome><enderEmit><xLgr>RUA DOS ANDRADAS</xLgr><nro>100</nro>"
           "<xBairro>CENTRO</xBairro><cMun>4314902</cMun><xMun>PORTO ALEGRE</xMun><UF>RS</UF><CEP>90020000</CEP>"
           "<cPais>1058</cPais><xPais>BRASIL</xPais></enderEmit><IE>0960000000</IE><CRT>1</CRT></emit>" +
           det +
           "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
           "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>" +
           v +
           "</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
           "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>" +
           v + "</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>01</tPag><vPag>" + v +
           "</vPag></detPag></pag></infNFe></NFe>";
}

}  // namespace tkavlo::fiscal::exchange::teste
