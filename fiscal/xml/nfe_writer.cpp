/*
 * Serialises the fiscal document held in nfe_ as version 4.00 XML, appending text to the writer g_
 * in a single forward pass. GerarXml drives it: it derives the access key, writes the key's parts
 * back into the model, then calls one method for each group in the order the groups must appear in
 * the output. The group methods return nothing; they share nfe_, chave_ and g_, so they rely on
 * GerarXml having set the key and the infNFe Id first. Values that fail a check here raise an
 * alert on g_ and writing carries on. Along the way canonico_ records which stretch of the output
 * is already in canonical form, for signing.
 */
#include "xml/nfe_writer.hpp"

#include <cstdio>

#include "core/gtin.hpp"
#include "core/pagamento.hpp"
#include "core/texto.hpp"
#include "key/chave.hpp"
#include "xml/limpeza.hpp"

namespace tkavlo::fiscal {

namespace {
// Gives a field an all-or-nothing rule: Obrigatorio when the condition holds, Nunca when it does
// not. Used for fields that must appear together or stay out together, where Opcional would let
// one of them go missing unnoticed.
constexpr Oc Se(bool c) { return c ? Oc::Obrigatorio : Oc::Nunca; }

// Zero-pads to a minimum of two digits: 7 gives "07" and 12 gives "12". The width is a minimum, so
// 123 stays "123"; sixteen bytes hold a 32-bit int with its sign and terminator.
std::string Dois(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

// Returns the complete attribute, quotes included, ready to be passed to Abrir. The value is
// cleaned before it is escaped, and the escaping is the canonical one because obsCont and obsFisco
// lie inside the range that canonico_ describes.
std::string AtributoXCampo(std::string_view valor) {
    std::string a = "xCampo=\"";
    AcrescentarAtributoCanonico(a, LimparTexto(valor));
    a += '"';
    return a;
}

// The start tag of infNFe as canonical XML writes it when infNFe is the apex of the signed
// subset: the default namespace it inherits from NFe declared on it, attributes in order.
std::string AberturaCanonicaInfNFe(std::string_view id) {
    // This text cannot be copied from the output: GerarXml writes the same tag with versao before
    // Id and without xmlns. Spacing, quotes and attribute order all enter the digest, so a change
    // of one byte here gives a different hash.
    std::string a = "<infNFe xmlns=\"";
    a += kNamespaceNFe;
    a += "\" Id=\"";
    AcrescentarAtributoCanonico(a, id);
    a += "\" versao=\"4.00\">";
    return a;
}

// Lists the CST codes whose PIS or COFINS group is kept in a model 65 document even when all its
// amounts are zero. The comparison is on exact text, so "07" matches but "7" and an empty CST do
// not.
bool PISCOFINSSempre(const std::string& cst) {
    static const char* lista[] = {"04", "05", "06", "07", "08", "09", "49", "99"};
    for (const char* c : lista)
        if (cst == c) return true;
    return false;
}
}  // namespace

// Builds the whole document and returns it. It also changes the model: infNFe.ID, ide.cDV and
// ide.cNF are overwritten from the generated key. The writer's buffer is moved out at the end, so
// afterwards the text belongs to the caller and the offsets in canonico_ refer to the returned
// string.
std::string NFeXmlWriter::GerarXml() {
    NFe& n = nfe_;
    // When the avulsa group has a CNPJ, that document goes into the access key in place of the
    // issuer's. The same test decides further down whether the avulsa group is written, so the key
    // and the group stay in step.
    std::string documento = Trim(n.avulsa.CNPJ).empty() ? n.emit.CNPJCPF : n.avulsa.CNPJ;
    chave_ = GerarChaveAcesso(n.ide.cUF, n.ide.dEmi, documento, n.ide.serie, -1, n.ide.modelo, n.ide.cNF,
                              static_cast<int>(n.ide.tpEmis), n.ide.nNF);
    n.infNFe.ID = "NFe" + chave_;
    // The last of the key's 44 characters is the check digit; subtracting '0' turns the character
    // '7' into the number 7. GerarIde writes cDV from the model, so this must run before it.
    n.ide.cDV = chave_[43] - '0';
    // Characters 35 to 42 of the key hold the numeric code. Storing it back keeps the model equal
    // to the key, but as an integer it loses leading zeros: "00001234" becomes 1234. Text that
    // does not parse gives 0.
    n.ide.cNF = StrToInt64Def(chave_.substr(35, 8), 0);

    // A capacity estimate that limits reallocation, not a size limit: ten items reserve 4096 + 10
    // * 1200 = 16096 bytes.
    g_.Reservar(4096 + n.det.size() * 1200);
    // A protocol number means the document has been processed, so NFe is wrapped in nfeProc
    // together with its protocol. The same flag controls the closing side below; both ends must
    // use it or the tags would not balance.
    bool proc = !Trim(n.procNFe.nProt).empty();
    if (proc) g_.Abrir("nfeProc", std::string("versao=\"4.00\" xmlns=\"") + kNamespaceNFe + "\"");
    g_.Abrir("NFe", std::string("xmlns=\"") + kNamespaceNFe + "\"");
    g_.Abrir("infNFe", "versao=\"4.00\" Id=\"" + n.infNFe.ID + "\"");
    // Taken right after the start tag of infNFe, so the recorded range leaves that tag out.
    // AberturaCanonicaInfNFe supplies its canonical form separately.
    const std::size_t inicioConteudo = g_.Xml().size();
    // Snapshot of the writer's count of non-canonical writes. Comparing it again once infNFe is
    // closed tells whether anything written in between broke the canonical form.
    const std::size_t naoCanonicasAntes = g_.EscritasNaoCanonicas();
    // The calls from here to GerarInfRespTec fix the order of the elements inside infNFe. The
    // schema defines a sequence, so moving a call yields a document that fails validation even if
    // each group is correct.
    GerarIde();
    GerarEmit();
    if (!Trim(n.avulsa.CNPJ).empty()) {
        g_.Abrir("avulsa");
        g_.Cnpj("D02", "CNPJ", Oc::Obrigatorio, n.avulsa.CNPJ, "CNPJ do órgão emitente");
        g_.Fechar();
    }
    GerarDest();
    g_.VerificarOcorrencias("G50", "autXML", "Autorizados a obter o XML", n.autXML.size(), 10);
    for (const auto& a : n.autXML) {
        g_.Abrir("autXML");
        // The length after stripping punctuation chooses the element: more than 11 characters is
        // written as CNPJ padded to 14, anything else as CPF padded to 11. A 14-character entry
        // goes to CNPJ and an 11-character one to CPF.
        std::string d = SomenteAlfanumericos(a.CNPJCPF);
        if (d.size() > 11)
            g_.Cnpj("GA02", "CNPJ", Oc::Obrigatorio, PadEsquerda(d, 14), "CNPJ autorizado");
        else
            g_.Esp("GA03", "CPF", 11, 11, Oc::Obrigatorio, PadEsquerda(d, 11), "CPF autorizado");
        g_.Fechar();
    }
    g_.VerificarOcorrencias("H01", "det", "Detalhamento de produtos e serviços", n.det.size(), 990);
    // The index passed on is zero-based. GerarDet derives a fallback item number from it, and
    // GerarProd uses it to recognise the first item.
    for (std::size_t i = 0; i < n.det.size(); ++i) GerarDet(n.det[i], i);
    GerarTotal();
    // The transport group has no condition around it: modFrete is mandatory, so the group is
    // opened for each document.
    g_.Abrir("transp");
    g_.Int("X02", "modFrete", 1, 1, Oc::Obrigatorio, static_cast<int>(n.transp.modFrete), "Modalidade do frete");
    g_.Fechar();
    GerarPag();
    // The intermediary's CNPJ decides whether the group exists. An idCadIntTran filled in without
    // a CNPJ is not written.
    if (!Trim(n.infIntermed.CNPJ).empty()) {
        g_.Abrir("infIntermed");
        g_.Cnpj("YB02", "CNPJ", Oc::Obrigatorio, n.infIntermed.CNPJ, "CNPJ do intermediador");
        g_.Str("YB03", "idCadIntTran", 2, 60, Oc::Obrigatorio, n.infIntermed.idCadIntTran,
               "Identificador cadastrado no intermediador");
        g_.Fechar();
    }
    GerarInfAdic();
    GerarInfRespTec();
    g_.Fechar();  // infNFe
    // Cleared first, so that when the check below fails canonico_ stays empty instead of keeping a
    // range from elsewhere.
    canonico_ = {};
    // The range is recorded only if no non-canonical write happened inside infNFe. It ends at the
    // buffer size after the closing tag, so the canonical opening followed by the bytes from
    // inicioConteudo to that end forms the signed element. This has to happen before GerarSupl and
    // GerarSignature append text that is outside infNFe.
    if (g_.EscritasNaoCanonicas() == naoCanonicasAntes)
        canonico_ = {n.infNFe.ID, AberturaCanonicaInfNFe(n.infNFe.ID), inicioConteudo, g_.Xml().size(), true};
    GerarSupl();
    GerarSignature();
    g_.Fechar();  // NFe
    // The protocol is a sibling of NFe, so it is written after NFe closes and before nfeProc does.
    if (proc) {
        GerarProtNFe();
        g_.Fechar();  // nfeProc
    }
    return std::move(g_.Xml());
}

// Writes the identification group. It reads chave_ and the cDV that GerarXml has just stored, so
// it cannot run before the key exists.
void NFeXmlWriter::GerarIde() {
    const Ide& i = nfe_.ide;
    g_.Abrir("ide");
    g_.Int("B02", "cUF", 2, 2, Oc::Obrigatorio, i.cUF, "Código da UF do emitente");
    // Taken from the key's text and not from ide.cNF, because the integer has lost its leading
    // zeros: a code of 1234 must appear as "00001234" to fill the eight positions.
    g_.Str("B03", "cNF", 8, 8, Oc::Obrigatorio, chave_.substr(35, 8), "Código numérico que compõe a chave");
    g_.Str("B04", "natOp", 1, 60, Oc::Obrigatorio, i.natOp, "Descrição da natureza da operação");
    g_.Int("B06", "mod", 2, 2, Oc::Obrigatorio, i.modelo, "Código do modelo do documento fiscal");
    g_.Int("B07", "serie", 1, 3, Oc::Obrigatorio, i.serie, "Série do documento fiscal");
    g_.Int("B08", "nNF", 1, 9, Oc::Obrigatorio, i.nNF, "Número do documento fiscal");
    g_.DataHoraTZ("B09", "dhEmi", Oc::Obrigatorio, i.dEmi, "Data e hora de emissão");
    // The exit or entry time may appear only in model 55; for other models the field is suppressed
    // even if the model object has a date.
    g_.DataHoraTZ("B10", "dhSaiEnt", i.modelo == 55 ? Oc::Opcional : Oc::Nunca, i.dSaiEnt,
                  "Data e hora de saída ou entrada");
    g_.Int("B11", "tpNF", 1, 1, Oc::Obrigatorio, i.tpNF, "Tipo do documento fiscal");
    g_.Int("B11a", "idDest", 1, 1, Oc::Obrigatorio, i.idDest, "Identificador de local de destino");
    g_.Int("B12", "cMunFG", 7, 7, Oc::Obrigatorio, i.cMunFG, "Código do município do fato gerador");
    g_.Int("B21", "tpImp", 1, 1, Oc::Obrigatorio, i.tpImp, "Formato de impressão do DANFE");
    g_.Int("B22", "tpEmis", 1, 1, Oc::Obrigatorio, static_cast<int>(i.tpEmis), "Forma de emissão");
    g_.Int("B23", "cDV", 1, 1, Oc::Obrigatorio, i.cDV, "Dígito verificador da chave de acesso");
    g_.Int("B24", "tpAmb", 1, 1, Oc::Obrigatorio, static_cast<int>(i.tpAmb), "Identificação do ambiente");
    g_.Int("B25", "finNFe", 1, 1, Oc::Obrigatorio, i.finNFe, "Finalidade de emissão");
    g_.Int("B25a", "indFinal", 1, 1, Oc::Obrigatorio, i.indFinal, "Operação com consumidor final");
    g_.Int("B25b", "indPres", 1, 1, Oc::Obrigatorio, i.indPres, "Indicador de presença do comprador");
    // A negative value stands for "not informed". Zero is a real answer, so it makes the field
    // mandatory instead of dropping it.
    g_.Int("B25c", "indIntermed", 1, 1, Se(i.indIntermed >= 0), i.indIntermed, "Indicador de intermediador");
    g_.Int("B26", "procEmi", 1, 1, Oc::Obrigatorio, i.procEmi, "Processo de emissão");
    g_.Str("B27", "verProc", 1, 20, Oc::Obrigatorio, i.verProc, "Versão do processo de emissão");
    // Either a contingency date or a justification marks the document as issued in contingency,
    // and then both fields become mandatory. Filling in just one is therefore treated as an
    // incomplete pair, not as an optional field.
    bool contingencia = !i.dhCont.Vazia() || !Trim(i.xJust).empty();
    g_.DataHoraTZ("B28", "dhCont", Se(contingencia), i.dhCont, "Data e hora da entrada em contingência");
    g_.Str("B29", "xJust", 15, 256, Se(contingencia), i.xJust, "Justificativa da entrada em contingência");
    for (const auto& r : i.NFrefs) {
        g_.Abrir("NFref");
        g_.Chave("BA02", "refNFe", Oc::Obrigatorio, r.refNFe, "Chave de acesso referenciada");
        g_.Fechar();
    }
    g_.Fechar();
}

// Serves both the issuer's and the recipient's address, which share the same fields. The flag
// selects the element name, the prefix of the field ids and whether CEP is mandatory.
void NFeXmlWriter::GerarEndereco(const Endereco& e, bool emit) {
    g_.Abrir(emit ? "enderEmit" : "enderDest");
    const char* p = emit ? "C" : "E";
    // Joins the group prefix to a field number, so "06" becomes "C06" for the issuer and "E06" for
    // the recipient.
    auto id = [&](const char* n) { return std::string(p) + n; };
    g_.Str(id("06"), "xLgr", 2, 60, Oc::Obrigatorio, e.xLgr, "Logradouro");
    g_.Str(id("07"), "nro", 1, 60, Oc::Obrigatorio, e.nro, "Número");
    g_.Str(id("08"), "xCpl", 1, 60, Oc::Opcional, e.xCpl, "Complemento");
    g_.Str(id("09"), "xBairro", 2, 60, Oc::Obrigatorio, e.xBairro, "Bairro");
    g_.Int(id("10"), "cMun", 7, 7, Oc::Obrigatorio, e.cMun, "Código do município");
    g_.Str(id("11"), "xMun", 2, 60, Oc::Obrigatorio, e.xMun, "Nome do município");
    g_.Str(id("12"), "UF", 2, 2, Oc::Obrigatorio, e.UF, "Sigla da UF");
    // Punctuation is stripped before the length check, so "01310-100" is measured as the eight
    // digits "01310100". The issuer must have a CEP; the recipient may leave it out.
    g_.Esp(id("13"), "CEP", 8, 8, emit ? Oc::Obrigatorio : Oc::Opcional, SomenteNumeros(e.CEP), "Código do CEP");
    g_.Int(id("14"), "cPais", 4, 4, Oc::Opcional, e.cPais, "Código do país");
    g_.Str(id("15"), "xPais", 1, 60, Oc::Opcional, e.xPais, "Nome do país");
    g_.Esp(id("16"), "fone", 6, 14, Oc::Opcional, SomenteNumeros(e.fone), "Telefone");
    g_.Fechar();
}

void NFeXmlWriter::GerarEmit() {
    const Emit& e = nfe_.emit;
    g_.Abrir("emit");
    std::string doc = SomenteAlfanumericos(e.CNPJCPF);
    // An empty document takes the CNPJ path and is deliberately passed unpadded: padding it would
    // produce a 14-character value and hide from the mandatory check that nothing was entered.
    // Otherwise more than 11 characters means CNPJ, and 11 or fewer means CPF.
    if (doc.size() > 11 || doc.empty())
        g_.Cnpj("C02", "CNPJ", Oc::Obrigatorio, doc.empty() ? doc : PadEsquerda(doc, 14), "CNPJ do emitente");
    else
        g_.Esp("C02a", "CPF", 11, 11, Oc::Obrigatorio, PadEsquerda(doc, 11), "CPF do emitente");
    g_.Str("C03", "xNome", 2, 60, Oc::Obrigatorio, e.xNome, "Razão social ou nome do emitente");
    g_.Str("C04", "xFant", 1, 60, Oc::Opcional, e.xFant, "Nome fantasia");
    GerarEndereco(e.EnderEmit, true);
    // "ISENTO" is the one non-numeric value accepted for the state registration, recognised in any
    // letter case and with surrounding spaces. Any other entry is reduced to its digits. Since the
    // result may hold letters, it goes through Str, unlike IEST below.
    std::string ie = Maiusculas(Trim(e.IE)) == "ISENTO" ? std::string("ISENTO") : SomenteNumeros(e.IE);
    g_.Str("C17", "IE", 2, 14, Oc::Obrigatorio, ie, "Inscrição estadual do emitente");
    g_.Esp("C18", "IEST", 2, 14, Oc::Opcional, SomenteNumeros(e.IEST), "IE do substituto tributário");
    // CNAE depends on the municipal registration: with IM present CNAE is optional, and without it
    // CNAE is suppressed even when filled in.
    bool im = !Trim(e.IM).empty();
    g_.Str("C19", "IM", 1, 15, Se(im), e.IM, "Inscrição municipal");
    g_.Esp("C20", "CNAE", 7, 7, im ? Oc::Opcional : Oc::Nunca, SomenteNumeros(e.CNAE), "CNAE fiscal");
    g_.Int("C21", "CRT", 1, 1, Oc::Obrigatorio, static_cast<int>(e.crt), "Código de regime tributário");
    g_.Fechar();
}

// Writes the recipient group, or nothing when a model 65 document does not identify its buyer.
void NFeXmlWriter::GerarDest() {
    const Dest& d = nfe_.dest;
    std::string doc = SomenteAlfanumericos(d.CNPJCPF);
    bool nfce = nfe_.ide.modelo == 65;
    bool estrangeiro = !Trim(d.idEstrangeiro).empty();
    // Any model other than 65 gets the group unconditionally. Model 65 gets it only with a
    // document number, a foreign identification or an address in UF "EX"; a buyer given by name
    // alone is left out entirely.
    if (!(!doc.empty() || estrangeiro || Maiusculas(Trim(d.EnderDest.UF)) == "EX" || !nfce)) return;
    g_.Abrir("dest");
    // Exactly one identification element is written. With no CNPJ or CPF the choice falls to
    // idEstrangeiro, which is mandatory but has a minimum length of zero, so it can stand empty
    // for a foreign buyer without a document.
    if (!doc.empty() && doc.size() > 11)
        g_.Cnpj("E02", "CNPJ", Oc::Obrigatorio, PadEsquerda(doc, 14), "CNPJ do destinatário");
    else if (!doc.empty())
        g_.Esp("E03", "CPF", 11, 11, Oc::Obrigatorio, PadEsquerda(doc, 11), "CPF do destinatário");
    else
        g_.Str("E03a", "idEstrangeiro", 0, 20, Oc::Obrigatorio, d.idEstrangeiro, "Identificação do estrangeiro");
    // In the test environment the recipient's real name is replaced by a fixed text. This happens
    // in the output only; the model keeps the original name.
    std::string nome = nfe_.ide.tpAmb == TpAmb::taHomologacao ? std::string(kTextoHomologacaoDest) : d.xNome;
    g_.Str("E04", "xNome", 2, 60, nfce ? Oc::Opcional : Oc::Obrigatorio, nome, "Razão social ou nome do destinatário");
    // The street decides whether there is an address. Without it the whole group is skipped,
    // because the address has several mandatory fields; other address data in the model is then
    // not written.
    if (!Trim(d.EnderDest.xLgr).empty()) GerarEndereco(d.EnderDest, false);
    g_.Int("E16a", "indIEDest", 1, 1, Oc::Obrigatorio, static_cast<int>(d.indIEDest), "Indicador da IE do destinatário");
    // A registration number is written only for a recipient not marked as exempt. If indIEDest is
    // inIsento, a number left in the model is suppressed so that it cannot contradict the
    // indicator.
    bool ie = d.indIEDest != IndIEDest::inIsento && !Trim(d.IE).empty();
    g_.Esp("E17", "IE", 2, 14, Se(ie), SomenteNumeros(d.IE), "Inscrição estadual do destinatário");
    g_.Esp("E18", "ISUF", 8, 9, Oc::Opcional, SomenteNumeros(d.ISUF), "Inscrição na SUFRAMA");
    g_.Str("E18a", "IM", 1, 15, Oc::Opcional, d.IM, "Inscrição municipal do tomador");
    g_.Str("E19", "email", 1, 60, Oc::Opcional, d.email, "Email");
    g_.Fechar();
}

void NFeXmlWriter::GerarDet(const Det& d, std::size_t indice) {
    // A positive nItem from the model wins; otherwise the position is used, so the item at index 2
    // becomes number 3.
    int nItem = d.prod.nItem > 0 ? d.prod.nItem : static_cast<int>(indice + 1);
    g_.Abrir("det", "nItem=\"" + std::to_string(nItem) + "\"");
    GerarProd(d.prod, indice);
    // The tax group is opened for each item, and its children follow the sequence total, ICMS,
    // PIS, COFINS, IBSCBS. Each method decides for itself whether its group is needed, and only
    // ICMS is written without any condition.
    g_.Abrir("imposto");
    g_.Dec("M02", "vTotTrib", 2, 13, Oc::Opcional, d.imposto.vTotTrib, "Valor aproximado total de tributos");
    GerarICMS(d.imposto.icms);
    GerarPISCOFINS(d.imposto.PIS, true);
    GerarPISCOFINS(d.imposto.COFINS, false);
    GerarIBSCBS(d.imposto.ibscbs);
    g_.Fechar();
    g_.Str("V01", "infAdProd", 1, 500, Oc::Opcional, d.infAdProd, "Informações adicionais do produto");
    g_.Fechar();
}

// Writes the product data of one item. The index matters only for the test-environment description
// of the first item.
void NFeXmlWriter::GerarProd(const Prod& p, std::size_t indice) {
    bool homolog = nfe_.ide.tpAmb == TpAmb::taHomologacao;
    g_.Abrir("prod");
    g_.Str("I02", "cProd", 1, 60, Oc::Obrigatorio, p.cProd, "Código do produto");
    // Shared by the commercial and the taxable barcode. A blank code becomes the literal "SEM
    // GTIN", since the element is mandatory. A code that fails validation raises an alert but is
    // still written as given, so the caller has to look at the alerts to notice it.
    auto gtin = [&](const char* id, const char* tag, const std::string& v, const char* desc) {
        std::string t = Trim(v);
        if (t.empty()) t = "SEM GTIN";
        else if (t != "SEM GTIN" && !GtinValido(t)) g_.Alerta(id, tag, desc, std::string(kAlertaInvalido) + " [" + t + "]");
        g_.Str(id, tag, 0, 14, Oc::Obrigatorio, t, desc);
    };
    gtin("I03", "cEAN", p.cEAN, "GTIN do produto");
    g_.Str("I03a", "cBarra", 3, 30, Oc::Opcional, p.cBarra, "Código de barras próprio");
    // Only the first item of a model 65 document in the test environment gets the fixed
    // description; the second and later items, and all items of other models, keep their own.
    std::string xProd = (homolog && nfe_.ide.modelo == 65 && indice == 0) ? std::string(kTextoHomologacaoProd) : p.xProd;
    g_.Str("I04", "xProd", 1, 120, Oc::Obrigatorio, xProd, "Descrição do produto");
    // The digits are extracted only to count them: two or eight pass, any other count, including
    // zero, raises an alert. The element itself receives the trimmed text as entered, not this
    // stripped copy.
    std::string ncm = SomenteNumeros(p.NCM);
    if (ncm.size() != 2 && ncm.size() != 8) g_.Alerta("I05", "NCM", "Código NCM", std::string(kAlertaInvalido) + " [" + p.NCM + "]");
    g_.Str("I05", "NCM", 2, 8, Oc::Obrigatorio, Trim(p.NCM), "Código NCM");
    // CEST governs the two fields after it: without a CEST, indEscala and CNPJFab are suppressed,
    // and with one they are optional.
    bool cest = !Trim(p.CEST).empty();
    g_.Esp("I05c", "CEST", 7, 7, Se(cest), SomenteNumeros(p.CEST), "Código CEST");
    g_.Str("I05d", "indEscala", 1, 1, cest ? Oc::Opcional : Oc::Nunca, p.indEscala, "Indicador de escala relevante");
    g_.Cnpj("I05e", "CNPJFab", cest ? Oc::Opcional : Oc::Nunca, p.CNPJFab, "CNPJ do fabricante");
    g_.Str("I05f", "cBenef", 8, 10, Oc::Opcional, p.cBenef, "Código de benefício fiscal");
    g_.Esp("I06", "EXTIPI", 2, 3, Oc::Opcional, p.EXTIPI, "EX da TIPI");
    g_.Esp("I08", "CFOP", 4, 4, Oc::Obrigatorio, p.CFOP, "CFOP");
    g_.Str("I09", "uCom", 1, 6, Oc::Obrigatorio, p.uCom, "Unidade comercial");
    g_.Dec("I10", "qCom", 4, 15, Oc::Obrigatorio, p.qCom, "Quantidade comercial");
    // Unit prices go through Dbl with up to ten decimals, while quantities use four and totals
    // two. Rounding a unit price to fewer places could make quantity times price drift from vProd.
    g_.Dbl("I10a", "vUnCom", 10, 21, Oc::Obrigatorio, p.vUnCom, "Valor unitário de comercialização");
    g_.Dec("I11", "vProd", 2, 15, Oc::Obrigatorio, p.vProd, "Valor total bruto");
    gtin("I12", "cEANTrib", p.cEANTrib, "GTIN da unidade tributável");
    g_.Str("I12a", "cBarraTrib", 3, 30, Oc::Opcional, p.cBarraTrib, "Código de barras próprio tributável");
    g_.Str("I13", "uTrib", 1, 6, Oc::Obrigatorio, p.uTrib, "Unidade tributável");
    g_.Dec("I14", "qTrib", 4, 15, Oc::Obrigatorio, p.qTrib, "Quantidade tributável");
    g_.Dbl("I14a", "vUnTrib", 10, 21, Oc::Obrigatorio, p.vUnTrib, "Valor unitário de tributação");
    g_.Dec("I15", "vFrete", 2, 15, Oc::Opcional, p.vFrete, "Valor do frete");
    g_.Dec("I16", "vSeg", 2, 15, Oc::Opcional, p.vSeg, "Valor do seguro");
    g_.Dec("I17", "vDesc", 2, 15, Oc::Opcional, p.vDesc, "Valor do desconto");
    g_.Dec("I17a", "vOutro", 2, 15, Oc::Opcional, p.vOutro, "Outras despesas acessórias");
    g_.Int("I17b", "indTot", 1, 1, Oc::Obrigatorio, p.indTot, "Indica se compõe o valor total");
    g_.Str("I60", "xPed", 1, 15, Oc::Opcional, p.xPed, "Número do pedido de compra");
    g_.Esp("I61", "nItemPed", 1, 6, Oc::Opcional, p.nItemPed, "Item do pedido de compra");
    g_.Fechar();
}

// Writes the ICMS element with exactly one group inside it. The issuer's tax regime picks the code
// table, CSOSN or CST; the code then picks the group, and the group decides which blocks of fields
// follow.
void NFeXmlWriter::GerarICMS(const ICMS& i) {
    // D2 is for amounts in money, with two decimals; D4 is for percentages, with four.
    auto D2 = [&](const char* id, const char* tag, Decimal4 v, Oc oc, const char* desc) { g_.Dec(id, tag, 2, 13, oc, v, desc); };
    auto D4 = [&](const char* id, const char* tag, Decimal4 v, Oc oc, const char* desc) { g_.Dec(id, tag, 4, 7, oc, v, desc); };
    const Oc O = Oc::Obrigatorio;
    // ICMS charged earlier by tax substitution: the same fields under CSOSN 500 and CST 60.
    auto retidoST = [&]() {
        // The three blocks here are independent and each is left out when its own values are zero.
        // In this one a single non-zero value among base, rate and tax is enough, and then all
        // three are mandatory, so the block never appears half filled without being checked.
        if (!i.vBCSTRet.Zero() || !i.pST.Zero() || !i.vICMSSTRet.Zero()) {
            D2("N26", "vBCSTRet", i.vBCSTRet, O, "Valor da BC do ICMS ST retido");
            D4("N26a", "pST", i.pST, O, "Alíquota suportada pelo consumidor final");
            D2("N26b", "vICMSSubstituto", i.vICMSSubstituto, Oc::Opcional, "Valor do ICMS do substituto");
            D2("N27", "vICMSSTRet", i.vICMSSTRet, O, "Valor do ICMS ST retido");
        }
        if (!i.vBCFCPSTRet.Zero()) {
            D2("N27a", "vBCFCPSTRet", i.vBCFCPSTRet, O, "Valor da BC do FCP retido por ST");
            D4("N27b", "pFCPSTRet", i.pFCPSTRet, O, "Percentual do FCP retido por ST");
            D2("N27d", "vFCPSTRet", i.vFCPSTRet, O, "Valor do FCP retido por ST");
        }
        // The effective-rate block hangs on its base alone: a filled pICMSEfet with a zero vBCEfet
        // is not written.
        if (!i.vBCEfet.Zero()) {
            D4("N34", "pRedBCEfet", i.pRedBCEfet, O, "Percentual de redução da BC efetiva");
            D2("N35", "vBCEfet", i.vBCEfet, O, "Valor da BC efetiva");
            D4("N36", "pICMSEfet", i.pICMSEfet, O, "Alíquota do ICMS efetiva");
            D2("N37", "vICMSEfet", i.vICMSEfet, O, "Valor do ICMS efetivo");
        }
    };
    g_.Abrir("ICMS");
    // Both Simples Nacional and MEI use the CSOSN table. Other regimes skip this branch and are
    // classified by CST further down.
    bool simples = nfe_.emit.crt == CRT::crtSimplesNacional || nfe_.emit.crt == CRT::crtMEI;
    if (simples) {
        const std::string& c = i.CSOSN;
        // An unknown code is reported but does not stop the item: the mapping below sends it to
        // ICMSSN900, and the code is written as it was entered.
        if (c != "101" && c != "102" && c != "103" && c != "300" && c != "400" && c != "201" && c != "202" &&
            c != "203" && c != "500" && c != "900")
            g_.Alerta("N12a", "CSOSN", "Código de situação da operação - Simples Nacional",
                      std::string(kAlertaInvalido) + " [" + c + "]");
        // Several codes share one group: 102, 103, 300 and 400 all open ICMSSN102, and 202 and 203
        // open ICMSSN202. The exact code survives in the CSOSN element. So CSOSN 400 yields
        // ICMSSN102 with 400 inside it.
        std::string grupo = c == "101" ? "ICMSSN101"
                            : (c == "102" || c == "103" || c == "300" || c == "400") ? "ICMSSN102"
                            : c == "500" ? "ICMSSN500"
                            : c == "201" ? "ICMSSN201"
                            : (c == "202" || c == "203") ? "ICMSSN202" : "ICMSSN900";
        g_.Abrir(grupo);
        g_.Int("N11", "orig", 1, 1, O, i.orig, "Origem da mercadoria");
        g_.Str("N12a", "CSOSN", 3, 3, O, c, "Código de situação da operação - Simples Nacional");
        // Tax substitution is part of groups 201 and 202 by definition, so its fields are required
        // there even when zero. In group 900 it is optional and is recognised by a non-zero vBCST.
        bool st = grupo == "ICMSSN201" || grupo == "ICMSSN202" || (grupo == "ICMSSN900" && !i.vBCST.Zero());
        // In this group vBC comes before pRedBC although the ids run the other way. The order
        // follows the schema sequence, so it should not be sorted by id.
        if (grupo == "ICMSSN900" && !i.vBC.Zero()) {
            g_.Int("N13", "modBC", 1, 1, O, i.modBC, "Modalidade da BC do ICMS");
            D2("N15", "vBC", i.vBC, O, "Valor da BC do ICMS");
            D4("N14", "pRedBC", i.pRedBC, Oc::Opcional, "Percentual de redução da BC");
            D4("N16", "pICMS", i.pICMS, O, "Alíquota do ICMS");
            D2("N17", "vICMS", i.vICMS, O, "Valor do ICMS");
        }
        if (st) {
            g_.Int("N18", "modBCST", 1, 1, O, i.modBCST, "Modalidade da BC do ICMS ST");
            D4("N19", "pMVAST", i.pMVAST, Oc::Opcional, "Percentual da margem de valor adicionado do ICMS ST");
            D4("N20", "pRedBCST", i.pRedBCST, Oc::Opcional, "Percentual de redução da BC do ICMS ST");
            D2("N21", "vBCST", i.vBCST, O, "Valor da BC do ICMS ST");
            D4("N22", "pICMSST", i.pICMSST, O, "Alíquota do ICMS ST");
            D2("N23", "vICMSST", i.vICMSST, O, "Valor do ICMS ST");
            if (!i.vBCFCPST.Zero()) {
                D2("N23a", "vBCFCPST", i.vBCFCPST, O, "Valor da BC do FCP ST");
                D4("N23b", "pFCPST", i.pFCPST, O, "Percentual do FCP ST");
                D2("N23d", "vFCPST", i.vFCPST, O, "Valor do FCP ST");
            }
        }
        // The credit fields belong to 101 and 201 unconditionally, and to 900 only when a credit
        // rate is given. The rate is what is tested, so an amount without a rate is not written.
        if (grupo == "ICMSSN101" || grupo == "ICMSSN201" || (grupo == "ICMSSN900" && !i.pCredSN.Zero())) {
            D4("N29", "pCredSN", i.pCredSN, O, "Alíquota aplicável de cálculo do crédito");
            D2("N30", "vCredICMSSN", i.vCredICMSSN, O, "Valor do crédito do ICMS");
        }
        if (grupo == "ICMSSN500") {
            retidoST();
        }
        // Closes the inner group and then ICMS. The return keeps the CST branch from writing a
        // second group for the same item.
        g_.Fechar();
        g_.Fechar();
        return;
    }
    const std::string& c = i.CST;
    // Codes outside this list, the empty one included, raise an alert and then fall into ICMS90
    // through the last arm of the mapping.
    if (c != "00" && c != "20" && c != "40" && c != "41" && c != "50" && c != "60" && c != "90")
        g_.Alerta("N12", "CST", "Tributação do ICMS", std::string(kAlertaInvalido) + " [" + c + "]");
    std::string grupo = c == "00" ? "ICMS00" : c == "20" ? "ICMS20" : (c == "40" || c == "41" || c == "50") ? "ICMS40"
                        : c == "60" ? "ICMS60" : "ICMS90";
    g_.Abrir(grupo);
    g_.Int("N11", "orig", 1, 1, O, i.orig, "Origem da mercadoria");
    // An empty CST is written as "90" so that it agrees with the ICMS90 group chosen for it.
    g_.Str("N12", "CST", 2, 2, O, c.empty() ? std::string("90") : c, "Tributação do ICMS");
    // Writes the issuer's own ICMS. The place of pRedBC depends on the group: ICMS20 wants it
    // before vBC and mandatory, ICMS90 after vBC and optional. That is why the same field appears
    // twice here; merging the two lines would break the sequence of one group.
    auto proprio = [&](bool reducao) {
        g_.Int("N13", "modBC", 1, 1, O, i.modBC, "Modalidade da BC do ICMS");
        if (reducao && grupo == "ICMS20") D4("N14", "pRedBC", i.pRedBC, O, "Percentual de redução da BC");
        D2("N15", "vBC", i.vBC, O, "Valor da BC do ICMS");
        if (grupo == "ICMS90") D4("N14", "pRedBC", i.pRedBC, Oc::Opcional, "Percentual de redução da BC");
        D4("N16", "pICMS", i.pICMS, O, "Alíquota do ICMS");
        D2("N17", "vICMS", i.vICMS, O, "Valor do ICMS");
    };
    // Keyed on the FCP amount, so a base or rate with a zero vFCP writes nothing. ICMS00 has no
    // vBCFCP element, hence the flag; the other callers include the base.
    auto fcp = [&](bool comBase) {
        if (i.vFCP.Zero()) return;
        if (comBase) D2("N17a", "vBCFCP", i.vBCFCP, O, "Valor da BC do FCP");
        D4("N17b", "pFCP", i.pFCP, O, "Percentual do FCP");
        D2("N17c", "vFCP", i.vFCP, O, "Valor do FCP");
    };
    // The relieved amount and its reason go together or not at all. The amount is written first
    // even though its id sorts after that of the reason.
    auto deson = [&]() {
        if (i.vICMSDeson.Zero()) return;
        D2("N28a", "vICMSDeson", i.vICMSDeson, O, "Valor do ICMS desonerado");
        g_.Int("N28", "motDesICMS", 1, 2, O, i.motDesICMS, "Motivo da desoneração do ICMS");
    };
    if (grupo == "ICMS00") {
        proprio(false);
        fcp(false);
    } else if (grupo == "ICMS20") {
        proprio(true);
        fcp(true);
        deson();
    } else if (grupo == "ICMS40") {
        deson();
    } else if (grupo == "ICMS60") {
        retidoST();
    } else {  // ICMS90
        // In ICMS90 each part is optional by itself: the own ICMS needs a non-zero base, while FCP
        // and the relieved amount are tested separately and can appear without it.
        if (!i.vBC.Zero()) proprio(false);
        fcp(true);
        deson();
    }
    g_.Fechar();
    g_.Fechar();
}

// PIS and COFINS have the same structure, so one routine writes both; the flag only switches
// element names and the id prefix from Q to S.
void NFeXmlWriter::GerarPISCOFINS(const PISCOFINS& p, bool pis) {
    const std::string nome = pis ? "PIS" : "COFINS";
    const std::string taxa = pis ? "pPIS" : "pCOFINS";
    const std::string valor = pis ? "vPIS" : "vCOFINS";
    bool tudoZero = p.vBC.Zero() && p.p.Zero() && p.v.Zero() && p.qBCProd.Zero() && p.vAliqProd.Zero();
    // Model 65 may leave the group out when there is nothing to report. With all five values at
    // zero, CST "01" is skipped, whereas "07" is still written because PISCOFINSSempre lists it.
    // Other models never take this exit.
    if (nfe_.ide.modelo == 65 && tudoZero && !PISCOFINSSempre(p.CST)) return;
    const char* idp = pis ? "Q" : "S";
    auto id = [&](const char* n) { return std::string(idp) + n; };
    const Oc O = Oc::Obrigatorio;
    // The code is parsed so that the ranges below can be compared as numbers. An empty or
    // non-numeric CST becomes 99, which selects the Outr group.
    int cst = static_cast<int>(StrToInt64Def(p.CST, 99));
    // Codes 1 and 2 are taxed by percentage, 3 by quantity, 4 to 9 carry no amounts, and the rest
    // go to Outr. For example, CST "06" for PIS opens PISNT and CST "49" opens PISOutr.
    std::string grupo = (cst == 1 || cst == 2) ? "Aliq" : cst == 3 ? "Qtde" : (cst >= 4 && cst <= 9) ? "NT" : "Outr";
    g_.Abrir(nome);
    g_.Abrir(nome + grupo);
    // The fallback text must match the numeric fallback above, so that an empty CST ends up as 99
    // inside Outr.
    g_.Str(id("06"), "CST", 2, 2, O, p.CST.empty() ? std::string("99") : p.CST, "Código de situação tributária");
    // Outr accepts either way of calculating but not both. A non-zero quantity or per-unit rate
    // selects the quantity pair; otherwise base and percentage are written, even if both are zero.
    // If the model has both kinds filled in, the quantity pair wins and vBC is dropped.
    bool porQtde = grupo == "Qtde" || (grupo == "Outr" && (!p.qBCProd.Zero() || !p.vAliqProd.Zero()));
    if (grupo == "Aliq" || (grupo == "Outr" && !porQtde)) {
        g_.Dec(id("07"), "vBC", 2, 13, O, p.vBC, "Valor da base de cálculo");
        g_.Dec(id("08"), taxa, 4, 7, O, p.p, "Alíquota (percentual)");
    } else if (porQtde) {
        g_.Dec(id("10"), "qBCProd", 4, 16, O, p.qBCProd, "Quantidade vendida");
        g_.Dec(id("11"), "vAliqProd", 4, 15, O, p.vAliqProd, "Alíquota (em reais)");
    }
    // The NT group holds nothing but the CST, so the amount is skipped there even if the model has
    // one.
    if (grupo != "NT") g_.Dec(id("09"), valor, 2, 13, O, p.v, "Valor do tributo");
    g_.Fechar();
    g_.Fechar();
}

// Writes the IBS and CBS taxes of one item. A blank CST means the item has none and the whole
// group is omitted; the gIBSCBS flag separately decides whether amounts follow the classification.
void NFeXmlWriter::GerarIBSCBS(const IBSCBS& g) {
    if (Trim(g.CST).empty()) return;
    const Oc O = Oc::Obrigatorio;
    g_.Abrir("IBSCBS");
    g_.Esp("UB13", "CST", 3, 3, O, g.CST, "CST do IBS e da CBS");
    g_.Esp("UB14", "cClassTrib", 6, 6, O, g.cClassTrib, "Classificação tributária do IBS e da CBS");
    if (g.gIBSCBS) {
        g_.Abrir("gIBSCBS");
        g_.Dec("UB16", "vBC", 2, 13, O, g.vBC, "Base de cálculo do IBS e da CBS");
        // State IBS, municipal IBS and CBS repeat the same shape: rate, optional reduction,
        // amount. The ids for rate and amount come from the caller, while the reduction uses UB27
        // and UB28 for all three. A null group name would write the fields without a wrapper.
        auto tributo = [&](const char* grupo, const char* id, const char* aliquota, const char* idValor,
                           const char* valor, const TributoIbsCbs& t) {
            if (grupo) g_.Abrir(grupo);
            g_.Dec(id, aliquota, 4, 7, O, t.p, "Alíquota");
            // The reduction sits between the rate and the amount. The effective rate is taken from
            // the model and not computed here, so the caller must have filled in pAliqEfet
            // consistently with p and pRedAliq.
            if (t.gRed) {
                g_.Abrir("gRed");
                g_.Dec("UB27", "pRedAliq", 4, 7, O, t.pRedAliq, "Percentual da redução de alíquota");
                g_.Dec("UB28", "pAliqEfet", 4, 7, O, t.pAliqEfet, "Alíquota efetiva");
                g_.Fechar();
            }
            g_.Dec(idValor, valor, 2, 13, O, t.v, "Valor do tributo");
            if (grupo) g_.Fechar();
        };
        tributo("gIBSUF", "UB18", "pIBSUF", "UB35", "vIBSUF", g.gIBSUF);
        tributo("gIBSMun", "UB37", "pIBSMun", "UB54", "vIBSMun", g.gIBSMun);
        // The combined IBS closes the two IBS parts before CBS begins. It is copied from the
        // model; nothing here checks that it equals vIBSUF plus vIBSMun.
        g_.Dec("UB54a", "vIBS", 2, 13, O, g.vIBS, "Valor do IBS");
        tributo("gCBS", "UB56", "pCBS", "UB67", "vCBS", g.gCBS);
        g_.Fechar();
    }
    g_.Fechar();
}

// Writes the document totals exactly as the model holds them. They are neither summed from the
// items nor compared with them, so they must be calculated before GerarXml is called.
void NFeXmlWriter::GerarTotal() {
    const ICMSTot& t = nfe_.total.icmsTot;
    const Oc O = Oc::Obrigatorio, P = Oc::Opcional;
    // One format for all totals, two decimals. That includes the qBCMono quantities, which unlike
    // item quantities are not written with four.
    auto D = [&](const char* id, const char* tag, Decimal4 v, Oc oc, const char* desc) { g_.Dec(id, tag, 2, 13, oc, v, desc); };
    g_.Abrir("total");
    g_.Abrir("ICMSTot");
    D("W03", "vBC", t.vBC, O, "Base de cálculo do ICMS");
    D("W04", "vICMS", t.vICMS, O, "Valor total do ICMS");
    D("W04a", "vICMSDeson", t.vICMSDeson, O, "Valor total do ICMS desonerado");
    D("W04c", "vFCPUFDest", t.vFCPUFDest, P, "Valor total do FCP da UF de destino");
    D("W04e", "vICMSUFDest", t.vICMSUFDest, P, "Valor total do ICMS da UF de destino");
    D("W04g", "vICMSUFRemet", t.vICMSUFRemet, P, "Valor total do ICMS da UF do remetente");
    D("W04h", "vFCP", t.vFCP, O, "Valor total do FCP");
    D("W05", "vBCST", t.vBCST, O, "Base de cálculo do ICMS ST");
    D("W06", "vST", t.vST, O, "Valor total do ICMS ST");
    D("W06a", "vFCPST", t.vFCPST, O, "Valor total do FCP retido por ST");
    D("W06b", "vFCPSTRet", t.vFCPSTRet, O, "Valor total do FCP retido anteriormente por ST");
    D("W06b1", "qBCMono", t.qBCMono, P, "Quantidade tributada do ICMS monofásico próprio");
    D("W06c", "vICMSMono", t.vICMSMono, P, "Valor total do ICMS monofásico próprio");
    D("W06c1", "qBCMonoReten", t.qBCMonoReten, P, "Quantidade tributada do ICMS monofásico sujeito a retenção");
    D("W06d", "vICMSMonoReten", t.vICMSMonoReten, P, "Valor total do ICMS monofásico sujeito a retenção");
    D("W06d1", "qBCMonoRet", t.qBCMonoRet, P, "Quantidade tributada do ICMS monofásico retido anteriormente");
    D("W06e", "vICMSMonoRet", t.vICMSMonoRet, P, "Valor do ICMS monofásico retido anteriormente");
    D("W07", "vProd", t.vProd, O, "Valor total dos produtos e serviços");
    D("W08", "vFrete", t.vFrete, O, "Valor total do frete");
    D("W09", "vSeg", t.vSeg, O, "Valor total do seguro");
    D("W10", "vDesc", t.vDesc, O, "Valor total do desconto");
    D("W11", "vII", t.vII, O, "Valor total do II");
    D("W12", "vIPI", t.vIPI, O, "Valor total do IPI");
    D("W12a", "vIPIDevol", t.vIPIDevol, O, "Valor total do IPI devolvido");
    D("W13", "vPIS", t.vPIS, O, "Valor do PIS");
    D("W14", "vCOFINS", t.vCOFINS, O, "Valor do COFINS");
    D("W15", "vOutro", t.vOutro, O, "Outras despesas acessórias");
    D("W16", "vNF", t.vNF, O, "Valor total da NF-e");
    D("W16a", "vTotTrib", t.vTotTrib, P, "Valor aproximado total de tributos");
    g_.Fechar();
    const IBSCBSTot& r = nfe_.total.ibscbsTot;
    // The presente flag decides whether the IBS and CBS totals appear at all; gIBSCBS inside it
    // adds the breakdown below the base. With only the first set, the group holds just vBCIBSCBS.
    if (r.presente) {
        g_.Abrir("IBSCBSTot");
        D("W35", "vBCIBSCBS", r.vBCIBSCBS, O, "Valor total da BC do IBS e da CBS");
        if (r.gIBSCBS) {
            // Deferral, returned tax and presumed credits are mandatory in the layout but are not
            // read from the model, so this one default value fills each of them.
            const Decimal4 zero;
            g_.Abrir("gIBS");
            g_.Abrir("gIBSUF");
            D("W38", "vDif", zero, O, "Valor total do diferimento");
            D("W39", "vDevTrib", zero, O, "Valor total de devolução de tributos");
            D("W41", "vIBSUF", r.vIBSUF, O, "Valor total do IBS da UF");
            g_.Fechar();
            g_.Abrir("gIBSMun");
            D("W43", "vDif", zero, O, "Valor total do diferimento");
            D("W44", "vDevTrib", zero, O, "Valor total de devolução de tributos");
            D("W46", "vIBSMun", r.vIBSMun, O, "Valor total do IBS do município");
            g_.Fechar();
            D("W47", "vIBS", r.vIBS, O, "Valor total do IBS");
            D("W48", "vCredPres", zero, O, "Valor total do crédito presumido");
            D("W49", "vCredPresCondSus", zero, O, "Valor total do crédito presumido em condição suspensiva");
            g_.Fechar();
            // The presumed credits sit at a different depth in each tax: for IBS they follow the
            // combined vIBS, outside the state and municipal groups, while for CBS they are inside
            // gCBS after its amount.
            g_.Abrir("gCBS");
            D("W53", "vDif", zero, O, "Valor total do diferimento");
            D("W54", "vDevTrib", zero, O, "Valor total de devolução de tributos");
            D("W56", "vCBS", r.vCBS, O, "Valor total da CBS");
            D("W56a", "vCredPres", zero, O, "Valor total do crédito presumido");
            D("W56b", "vCredPresCondSus", zero, O, "Valor total do crédito presumido em condição suspensiva");
            g_.Fechar();
        }
        g_.Fechar();
    }
    g_.Fechar();
}

// Writes the payment entries followed by the change. The group is opened even when the list is
// empty, and the occurrence check does not shorten a list that is too long: the loop still goes
// over each entry.
void NFeXmlWriter::GerarPag() {
    const Pag& p = nfe_.pag;
    g_.Abrir("pag");
    g_.VerificarOcorrencias("YA01a", "detPag", "Grupo detalhamento do pagamento", p.detPag.size(), 100);
    for (const auto& d : p.detPag) {
        g_.Abrir("detPag");
        // As with indIntermed, a negative value means not informed, while 0 is valid and gets
        // written.
        g_.Int("YA01b", "indPag", 1, 1, Se(d.indPag >= 0), d.indPag, "Indicador da forma de pagamento");
        g_.Str("YA02", "tPag", 2, 2, Oc::Obrigatorio, d.tPag, "Meio de pagamento");
        g_.Str("YA02a", "xPag", 2, 60, Oc::Opcional, d.xPag, "Descrição do meio de pagamento");
        g_.Dec("YA03", "vPag", 2, 13, Oc::Obrigatorio, d.vPag, "Valor do pagamento");
        g_.Data("YA03a", "dPag", Oc::Opcional, d.dPag, "Data do pagamento");
        // CNPJ and UF of the paying establishment form a pair: filling in either one makes both
        // mandatory.
        bool local = !Trim(d.CNPJPag).empty() || !Trim(d.UFPag).empty();
        g_.Cnpj("YA03b", "CNPJPag", Se(local), d.CNPJPag, "CNPJ do estabelecimento do pagamento");
        g_.Str("YA03c", "UFPag", 2, 2, Se(local), d.UFPag, "UF do CNPJ do estabelecimento");
        // A positive tpIntegra is the sign that card data was supplied. It is checked against the
        // payment type in both directions: data for a type that does not accept it, and no data
        // for a type that requires it, each raise an alert.
        const bool cartao = d.tpIntegra > 0;
        if (cartao && !PagamentoAceitaGrupoCartao(d.tPag))
            g_.Alerta("YA04", "card", "Grupo de cartões", "Tipo de pagamento não aceita o grupo de cartões [tPag " + d.tPag + "]");
        if (!cartao && PagamentoExigeGrupoCartao(d.tPag))
            g_.Alerta("YA04", "card", "Grupo de cartões", "Grupo de cartões obrigatório para o tipo de pagamento [tPag " + d.tPag + "]");
        // The group needs both conditions. Card data for a type that does not accept it is
        // therefore left out of the XML, with the alert above as the only trace.
        if (cartao && PagamentoAceitaGrupoCartao(d.tPag)) {
            g_.Abrir("card");
            g_.Int("YA04a", "tpIntegra", 1, 1, Oc::Obrigatorio, d.tpIntegra, "Tipo de integração do pagamento");
            g_.Cnpj("YA05", "CNPJ", Oc::Opcional, d.CNPJ, "CNPJ da instituição de pagamento");
            g_.Str("YA06", "tBand", 2, 2, Oc::Opcional, d.tBand, "Bandeira da operadora");
            g_.Str("YA07", "cAut", 1, 128, Oc::Opcional, d.cAut, "Número de autorização");
            g_.Cnpj("YA07a", "CNPJReceb", Oc::Opcional, d.CNPJReceb, "CNPJ do beneficiário");
            g_.Str("YA07b", "idTermPag", 1, 40, Oc::Opcional, d.idTermPag, "Identificador do terminal");
            g_.Fechar();
        }
        g_.Fechar();
    }
    g_.Dec("YA09", "vTroco", 2, 13, Oc::Opcional, p.vTroco, "Valor do troco");
    g_.Fechar();
}

void NFeXmlWriter::GerarInfAdic() {
    const InfAdic& a = nfe_.infAdic;
    // With both texts blank and the three lists empty there would be nothing to put in the group,
    // so it is not opened and no empty infAdic element results.
    if (Trim(a.infAdFisco).empty() && Trim(a.infCpl).empty() && a.obsCont.empty() && a.obsFisco.empty() &&
        a.procRef.empty())
        return;
    g_.Abrir("infAdic");
    g_.Str("Z02", "infAdFisco", 1, 2000, Oc::Opcional, a.infAdFisco, "Informações adicionais de interesse do fisco");
    g_.Str("Z03", "infCpl", 1, 5000, Oc::Opcional, a.infCpl, "Informações complementares");
    g_.VerificarOcorrencias("Z04", "obsCont", "Grupo do campo de uso livre do contribuinte", a.obsCont.size(), 10);
    for (const auto& o : a.obsCont) {
        // The field name travels as an attribute and its content as a child element, so the name
        // is escaped by AtributoXCampo and not by the writer's field methods. obsFisco below works
        // the same way.
        g_.Abrir("obsCont", AtributoXCampo(o.xCampo));
        g_.Str("Z06", "xTexto", 1, 60, Oc::Obrigatorio, o.xTexto, "Conteúdo do campo");
        g_.Fechar();
    }
    g_.VerificarOcorrencias("Z07", "obsFisco", "Grupo do campo de uso livre do fisco", a.obsFisco.size(), 10);
    for (const auto& o : a.obsFisco) {
        g_.Abrir("obsFisco", AtributoXCampo(o.xCampo));
        g_.Str("Z09", "xTexto", 1, 60, Oc::Obrigatorio, o.xTexto, "Conteúdo do campo");
        g_.Fechar();
    }
    for (const auto& r : a.procRef) {
        g_.Abrir("procRef");
        g_.Str("Z11", "nProc", 1, 60, Oc::Obrigatorio, r.nProc, "Identificador do processo ou ato concessório");
        g_.Int("Z12", "indProc", 1, 1, Oc::Obrigatorio, r.indProc, "Indicador da origem do processo");
        g_.Str("Z13", "tpAto", 2, 2, Oc::Opcional, r.tpAto, "Tipo do ato concessório");
        g_.Fechar();
    }
    g_.Fechar();
}

void NFeXmlWriter::GerarInfRespTec() {
    const InfRespTec& r = nfe_.infRespTec;
    // The technical contact is identified by its CNPJ; without one the other fields are ignored.
    // Once the group is opened, contact name, email and telephone are all mandatory.
    if (Trim(r.CNPJ).empty()) return;
    g_.Abrir("infRespTec");
    g_.Cnpj("ZD02", "CNPJ", Oc::Obrigatorio, r.CNPJ, "CNPJ do responsável técnico");
    g_.Str("ZD04", "xContato", 2, 60, Oc::Obrigatorio, r.xContato, "Nome da pessoa de contato");
    g_.Str("ZD05", "email", 6, 60, Oc::Obrigatorio, r.email, "Email da pessoa de contato");
    g_.Esp("ZD06", "fone", 6, 14, Oc::Obrigatorio, SomenteNumeros(r.fone), "Telefone da pessoa de contato");
    // The identifier and hash are only meaningful together, so both must be present or neither is
    // written. An id of 1 appears as "01" to fill its two positions.
    bool csrt = r.idCSRT > 0 && !Trim(r.hashCSRT).empty();
    g_.Str("ZD08", "idCSRT", 2, 2, Se(csrt), Dois(r.idCSRT), "Identificador do CSRT");
    g_.Str("ZD09", "hashCSRT", 28, 28, Se(csrt), r.hashCSRT, "Hash do CSRT", false);
    g_.Fechar();
}

// Writes the QR code supplement, which sits after infNFe and so is outside the signed content. The
// QR code text must already be in the model; without it urlChave is not written either.
void NFeXmlWriter::GerarSupl() {
    const InfNFeSupl& s = nfe_.infNFeSupl;
    if (Trim(s.qrCode).empty()) return;
    g_.Abrir("infNFeSupl");
    // A QR code address with its data in a single p parameter is written as an ordinary text
    // element. Any other form goes into CDATA, where characters such as & need no escaping. The
    // CDATA cannot affect canonico_, which was settled before this call.
    if (ContemTexto(s.qrCode, "?p="))
        g_.Str("ZX02", "qrCode", 100, 600, Oc::Obrigatorio, s.qrCode, "Texto do QR-Code", false);
    else
        g_.CData("ZX02", "qrCode", 100, 600, Oc::Obrigatorio, s.qrCode, "Texto do QR-Code");
    // The small tolerance lets a version stored as a floating-point number just below 4.00 count
    // as 4.00, while 3.10 still fails the test and gets no urlChave.
    if (nfe_.infNFe.versao >= 4.00 - 1e-9)
        g_.Str("ZX03", "urlChave", 21, 85, Oc::Obrigatorio, s.urlChave, "URL de consulta por chave de acesso", false);
    g_.Fechar();
}

// Places an existing signature into the document; it calculates nothing. Digest, signature value
// and certificate must all be non-blank, otherwise the element is left out and the document comes
// out unsigned.
void NFeXmlWriter::GerarSignature() {
    const Signature& s = nfe_.signature;
    if (Trim(s.DigestValue).empty() || Trim(s.SignatureValue).empty() || Trim(s.X509Certificate).empty()) return;
    // The text goes straight into the buffer, without line breaks or indentation. SignatureValue
    // covers SignedInfo, so its content, down to whitespace and algorithm names, has to match what
    // was signed; changing this literal alone would invalidate signatures.
    std::string& x = g_.Xml();
    x += "<Signature xmlns=\"";
    x += kNamespaceDSig;
    x += "\"><SignedInfo><CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
         "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#";
    // Completes the "#" reference with the Id that GerarXml stored and wrote on infNFe. If the two
    // differed, a verifier could not find the signed element.
    x += nfe_.infNFe.ID;
    x += "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
         "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
         "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>";
    // Trimming removes blanks or line breaks around the stored Base64 text, here and in the two
    // values below, so they do not end up inside the elements.
    AcrescentarEscapado(x, Trim(s.DigestValue));
    x += "</DigestValue></Reference></SignedInfo><SignatureValue>";
    AcrescentarEscapado(x, Trim(s.SignatureValue));
    x += "</SignatureValue><KeyInfo><X509Data><X509Certificate>";
    AcrescentarEscapado(x, Trim(s.X509Certificate));
    x += "</X509Certificate></X509Data></KeyInfo></Signature>";
}

// Writes the authorisation protocol next to NFe. GerarXml calls it only when nProt is not blank,
// with nfeProc still open.
void NFeXmlWriter::GerarProtNFe() {
    const ProcNFe& p = nfe_.procNFe;
    g_.Abrir("protNFe", "versao=\"4.00\"");
    g_.Abrir("infProt");
    // Environment and key come from the protocol itself, not from ide or chave_: this group
    // reproduces the stored answer, and nothing here checks it against the document just
    // generated.
    g_.Int("PR03", "tpAmb", 1, 1, Oc::Obrigatorio, static_cast<int>(p.tpAmb), "Identificação do ambiente");
    g_.Str("PR04", "verAplic", 1, 20, Oc::Obrigatorio, p.verAplic, "Versão do aplicativo");
    g_.Chave("PR05", "chNFe", Oc::Obrigatorio, p.chNFe, "Chave de acesso");
    g_.DataHoraTZ("PR06", "dhRecbto", Oc::Obrigatorio, p.dhRecbto, "Data e hora do processamento");
    g_.Esp("PR07", "nProt", 15, 15, Oc::Obrigatorio, Trim(p.nProt), "Número do protocolo");
    // A SHA-1 digest has 20 bytes, which Base64 turns into 28 characters, hence the fixed length.
    // It is optional, so a protocol without a digest is accepted.
    g_.Str("PR08", "digVal", 28, 28, Oc::Opcional, p.digVal, "Digest value da NF-e", false);
    g_.Int("PR09", "cStat", 3, 3, Oc::Obrigatorio, p.cStat, "Código do status");
    g_.Str("PR10", "xMotivo", 1, 255, Oc::Obrigatorio, p.xMotivo, "Descrição do status");
    // A message code above zero or a message text is enough to require both, so a code without its
    // text is treated as incomplete.
    bool msg = p.cMsg > 0 || !Trim(p.xMsg).empty();
    g_.Int("PR11", "cMsg", 1, 4, Se(msg), p.cMsg, "Código da mensagem da SEFAZ");
    g_.Str("PR12", "xMsg", 1, 200, Se(msg), p.xMsg, "Mensagem da SEFAZ");
    g_.Fechar();
    g_.Fechar();
}

}  // namespace tkavlo::fiscal
