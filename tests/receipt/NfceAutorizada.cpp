/*
 * Prepares example sales for the tests by passing them through the engine's own XML writer. One
 * function wraps the XML with a protocol and returns the model read back from it, by value because
 * its engine is local. The other leaves the sale and its XML in the caller's engine.
 */
#include "NfceAutorizada.h"

#include "engine.hpp"
#include "tests/fiscal/exemplo_nfce.hpp"
#include "xml/nfe_reader.hpp"

namespace tkavlo::test {

NfceAutorizada nfceAutorizadaLida(const std::string &qrCode, const std::string &urlChave)
{
    fiscal::NFeEngine engine;
    fiscal::NotaFiscal &nf = engine.NotasFiscais.Add();
    fiscal::teste::PreencherNfceRica(nf.NFe);
    nf.NFe.infNFeSupl.qrCode = qrCode;
    nf.NFe.infNFeSupl.urlChave = urlChave;
    std::string xml = nf.GerarXML();
    // Anything before the NFe element, such as an XML declaration, has to go, because a
    // declaration is not allowed inside the enclosing nfeProc.
    xml.erase(0, xml.find("<NFe"));
    // Dropping the "NFe" prefix leaves the bare key that chNFe must repeat.
    const std::string chave = nf.NFe.infNFe.ID.substr(3);
    const std::string proc = "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" + xml +
                             "<protNFe versao=\"4.00\"><infProt><tpAmb>1</tpAmb><verAplic>SIM</verAplic><chNFe>" +
                             chave + "</chNFe><dhRecbto>2023-01-15T10:21:02-03:00</dhRecbto><nProt>143230000099999"
                             "</nProt><digVal>AAAA</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e"
                             "</xMotivo></infProt></protNFe></nfeProc>";
    return {fiscal::LerNFe(proc), chave};
}

void vendaComTextosDaLoja(fiscal::NFeEngine &engine)
{
    fiscal::NotaFiscal &nf = engine.NotasFiscais.Add();
    fiscal::teste::PreencherNfceRica(nf.NFe);
    nf.NFe.ide.tpAmb = fiscal::TpAmb::taHomologacao;
    nf.NFe.det[1].prod.xProd = "CAFÉ “ESPECIAL” – 250G";
    nf.NFe.emit.EnderEmit.xMun = "SÃO LEOPOLDO";
    nf.NFe.infAdic.infCpl = "Volte sempre – “promoção” de café";
    // Generated last, so the XML includes the texts set above.
    nf.GerarXML();
}

} // namespace tkavlo::test
