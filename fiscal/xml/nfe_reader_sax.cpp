// LerNFe: a streaming (SAX2) reader that fills the model directly, without building a
// DOM. Each leaf is assigned when its element closes, from its parent group's name.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "fiscal/exchange/XmlSeguro.h"
#include "xml/nfe_reader.hpp"

namespace tkavlo::fiscal {

namespace {

using N = const char*;

// Compares the first characters before calling strcmp, a cheap way out for the long chains of name
// tests below. Neither pointer may be null.
bool Eq(N a, N b) { return a[0] == b[0] && std::strcmp(a, b) == 0; }

int64_t ParaInt(const std::string& s, int64_t padrao = 0) { return StrToInt64Def(s, padrao); }
// Values outside the int range yield the fallback instead of being truncated: 3000000000 with no
// fallback given reads as 0. The lower bound is -2147483647, so the smallest int is refused as
// well.
int ParaInt32(const std::string& s, int padrao = 0) {
    int64_t v = StrToInt64Def(s, padrao);
    return (v > 2147483647 || v < -2147483647) ? padrao : static_cast<int>(v);
}
// Text that Ler cannot read becomes a default Decimal4, so a bad number does not stop the reading.
Decimal4 ParaDec(const std::string& s) {
    auto v = Decimal4::Ler(s);
    return v ? *v : Decimal4();
}
double ParaDbl(const std::string& s) {
    if (s.empty()) return 0;
    char* fim = nullptr;
    double v = std::strtod(s.c_str(), &fim);
    // strtod must have consumed the whole string: "1.5" is accepted, while "1.5x" leaves fim on
    // the "x" and gives 0.
    return (fim && *fim == '\0') ? v : 0;
}
DataHora ParaDh(const std::string& s) {
    auto d = DataHora::Ler(s);
    return d ? *d : DataHora();
}
// Just the value 1 selects taProducao. Anything else falls to taHomologacao, including empty text,
// for which 2 is passed as the fallback.
TpAmb ParaAmb(const std::string& s) { return ParaInt(s, 2) == 1 ? TpAmb::taProducao : TpAmb::taHomologacao; }

// Parent elements that decide where a leaf goes. The same leaf name occurs in several places
// (CNPJ, vBC, CST), so a name alone is not enough. Outro stands for elements that own no fields
// here, and for levels that do not exist above the root.
enum class Grupo : unsigned char {
    Outro, Ide, Prod, Imposto, Det, ICMS, PIS, COFINS, ICMSTot, DetPag, Card, Pag, InfProt, Emit, EnderEmit, Dest,
    EnderDest, Avulsa, AutXML, NFref, Transp, InfAdic, ObsCont, ObsFisco, ProcRef, InfRespTec, InfNFeSupl, Reference,
    Signature, X509Data, InfIntermed
};

// A linear search by text, affordable because Inicio keeps the result per name. A new group needs
// an enum value, a row in this table and a branch in Atribuir; without the row its children see
// Outro as their parent and are dropped.
Grupo Classificar(N nome) {
    struct Par { N nome; Grupo g; };
    static const Par pares[] = {
        {"ide", Grupo::Ide}, {"prod", Grupo::Prod}, {"imposto", Grupo::Imposto}, {"det", Grupo::Det},
        {"ICMS", Grupo::ICMS}, {"PIS", Grupo::PIS}, {"COFINS", Grupo::COFINS}, {"ICMSTot", Grupo::ICMSTot},
        {"detPag", Grupo::DetPag}, {"card", Grupo::Card}, {"pag", Grupo::Pag}, {"infProt", Grupo::InfProt},
        {"emit", Grupo::Emit}, {"enderEmit", Grupo::EnderEmit}, {"dest", Grupo::Dest}, {"enderDest", Grupo::EnderDest},
        {"avulsa", Grupo::Avulsa}, {"autXML", Grupo::AutXML}, {"NFref", Grupo::NFref}, {"transp", Grupo::Transp},
        {"infAdic", Grupo::InfAdic}, {"obsCont", Grupo::ObsCont}, {"obsFisco", Grupo::ObsFisco},
        {"procRef", Grupo::ProcRef}, {"infRespTec", Grupo::InfRespTec}, {"infNFeSupl", Grupo::InfNFeSupl},
        {"Reference", Grupo::Reference}, {"Signature", Grupo::Signature}, {"X509Data", Grupo::X509Data},
        {"infIntermed", Grupo::InfIntermed}};
    for (const Par& p : pares)
        if (Eq(nome, p.nome)) return p.g;
    return Grupo::Outro;
}

// Collects one document from the parser events. Inicio pushes a level and creates list entries,
// Texto gathers characters, and Fim hands the finished value to Atribuir and pops the level. List
// entries are made when their element opens, so fields inside it can be written to back(). LerNFe
// reads the public members once parsing ends: the flags and the error text first, then nfe.
class Leitor {
public:
    NFe nfe;
    bool doctype = false;
    std::string erroEstrutura;
    bool viuInfNFe = false, viuIde = false, viuEmit = false;

    Leitor() {
        // absent fields read as empty, not as the defaults of a new document
        nfe.ide.verProc.clear();
        // Zero here stands for "not in the document", so a missing element can be told from one
        // that carries a nonzero value.
        nfe.ide.tpImp = 0;
        nfe.ide.indFinal = nfe.ide.indPres = 0;
        for (Endereco* e : {&nfe.emit.EnderEmit, &nfe.dest.EnderDest}) {
            e->cPais = 0;
            e->xPais.clear();
        }
    }

    void Inicio(N nome, int nAtributos, const xmlChar** atributos) {
        // names come interned from the parser's dictionary: classify each pointer once
        auto [it, novo] = grupos_.try_emplace(nome, Grupo::Outro);
        // The lookup goes by pointer, so the table search in Classificar runs for a name's first
        // appearance and later elements of that name reuse its group.
        if (novo) it->second = Classificar(nome);
        pilha_.push_back({nome, it->second});
        // Drops text that came before a child, so a leaf receives its own characters. In
        // <a>x<b>y</b>z</a>, b gets "y" and a gets "z".
        texto_.clear();
        // Returns an empty string when the attribute is absent, so callers cannot tell a missing
        // attribute from an empty one.
        auto atributo = [&](N a) -> std::string {
            for (int i = 0; i < nAtributos; ++i) {
                // libxml2 passes five pointers per attribute. The value is not null-terminated, so
                // its length comes from the difference between the end and value pointers.
                const xmlChar** at = atributos + i * 5;  // localname, prefix, URI, value, end
                if (std::strcmp(reinterpret_cast<N>(at[0]), a) == 0)
                    return std::string(reinterpret_cast<N>(at[3]), static_cast<std::size_t>(at[4] - at[3]));
            }
            return {};
        };
        std::size_t n = pilha_.size();
        // Depth 1 is the root. The problem is stored, not thrown: SaxInicio stops the parser when
        // it sees the text, and LerNFe throws after releasing the context.
        if (n == 1 && !Eq(nome, "NFe") && !Eq(nome, "nfeProc") && !Eq(nome, "procNFe")) {
            erroEstrutura = "XML não é uma NF-e: elemento raiz <" + std::string(nome) + ">";
            return;
        }
        // A protocol can carry a Signature of its own. While this flag is set, its Reference and
        // signature values do not overwrite those of the NFe.
        if (Eq(nome, "protNFe")) dentroProt_ = true;
        // The parent must be NFe, so an infNFe found elsewhere does not satisfy the check in
        // LerNFe.
        if (Eq(nome, "infNFe") && n >= 2 && Eq(pilha_[n - 2].nome, "NFe")) {
            viuInfNFe = true;
            nfe.infNFe.ID = Trim(atributo("Id"));
            // When Ler yields nothing, versao keeps the value a new NFe starts with.
            if (auto v = Decimal4::Ler(atributo("versao"))) nfe.infNFe.versao = v->ComoDouble();
        } else if (Eq(nome, "ide")) {
            viuIde = true;
        } else if (Eq(nome, "emit")) {
            viuEmit = true;
        } else if (Eq(nome, "det")) {
            nfe.det.emplace_back();
            // An nItem that is missing or not a number reads as 0.
            nfe.det.back().prod.nItem = static_cast<int>(StrToInt64Def(atributo("nItem"), 0));
            // Holds when the item has no indTot element; Prod_ passes the same 1 as the fallback
            // for an unreadable one.
            nfe.det.back().prod.indTot = 1;
        } else if (Eq(nome, "detPag")) {
            nfe.pag.detPag.emplace_back();
        } else if (Eq(nome, "NFref")) {
            // Created for each NFref, even if it holds something other than refNFe, in which case
            // the entry stays with an empty refNFe.
            nfe.ide.NFrefs.emplace_back();
        } else if (Eq(nome, "autXML")) {
            nfe.autXML.emplace_back();
        } else if (Eq(nome, "obsCont") || Eq(nome, "obsFisco")) {
            (Eq(nome, "obsCont") ? nfe.infAdic.obsCont : nfe.infAdic.obsFisco).push_back({atributo("xCampo"), ""});
        } else if (Eq(nome, "procRef")) {
            nfe.infAdic.procRef.emplace_back();
        } else if (Eq(nome, "Reference") && !dentroProt_) {
            nfe.signature.URI = atributo("URI");
        }
    }

    void Texto(const char* t, int len) {
        // The parser may deliver one value in several calls, for instance around a character
        // reference or a CDATA section, so the pieces are joined here and used at the closing tag.
        if (len > 0) texto_.append(t, static_cast<std::size_t>(len));
    }

    // Runs for containers as well as leaves. Between the tags of an indented container there are
    // just blanks, which Trim reduces to an empty value. The text is cleared afterwards so that it
    // does not leak into the parent's value.
    void Fim() {
        if (pilha_.empty()) return;
        std::size_t n = pilha_.size();
        N nome = pilha_[n - 1].nome;
        // Missing levels near the root count as Outro, which keeps the index from going below
        // zero.
        Grupo pai = n >= 2 ? pilha_[n - 2].grupo : Grupo::Outro;
        Grupo avo = n >= 3 ? pilha_[n - 3].grupo : Grupo::Outro;
        if (Eq(nome, "protNFe")) dentroProt_ = false;
        std::string v = Trim(texto_);
        Atribuir(nome, pai, avo, v);
        texto_.clear();
        pilha_.pop_back();
    }

private:
    // Shared by emitter and recipient; the caller picks the target. Names that are not listed are
    // ignored.
    void Endereco_(Endereco& e, N c, const std::string& v) {
        if (Eq(c, "xLgr")) e.xLgr = v;
        else if (Eq(c, "nro")) e.nro = v;
        else if (Eq(c, "xCpl")) e.xCpl = v;
        else if (Eq(c, "xBairro")) e.xBairro = v;
        else if (Eq(c, "cMun")) e.cMun = ParaInt32(v);
        else if (Eq(c, "xMun")) e.xMun = v;
        else if (Eq(c, "UF")) e.UF = v;
        else if (Eq(c, "CEP")) e.CEP = v;
        else if (Eq(c, "cPais")) e.cPais = ParaInt32(v);
        else if (Eq(c, "xPais")) e.xPais = v;
        else if (Eq(c, "fone")) e.fone = v;
    }

    void Ide_(N c, const std::string& v) {
        Ide& i = nfe.ide;
        // The third-level fallbacks matter: fields read with a plain ParaInt32 give 0 for
        // unreadable text, while tpNF, idDest, tpEmis and finNFe give 1. An element that is absent
        // does not reach this chain, so its field keeps what the constructor left.
        if (Eq(c, "cUF")) i.cUF = ParaInt32(v);
        else if (Eq(c, "cNF")) i.cNF = ParaInt(v);
        else if (Eq(c, "natOp")) i.natOp = v;
        else if (Eq(c, "indPag")) i.indPag = ParaInt32(v);
        else if (Eq(c, "mod")) i.modelo = ParaInt32(v);
        else if (Eq(c, "serie")) i.serie = ParaInt32(v);
        else if (Eq(c, "nNF")) i.nNF = ParaInt(v);
        else if (Eq(c, "dhEmi") || Eq(c, "dEmi")) i.dEmi = ParaDh(v);
        else if (Eq(c, "dhSaiEnt") || Eq(c, "dSaiEnt")) i.dSaiEnt = ParaDh(v);
        else if (Eq(c, "tpNF")) i.tpNF = ParaInt32(v, 1);
        else if (Eq(c, "idDest")) i.idDest = ParaInt32(v, 1);
        else if (Eq(c, "cMunFG")) i.cMunFG = ParaInt32(v);
        else if (Eq(c, "tpImp")) i.tpImp = ParaInt32(v);
        else if (Eq(c, "tpEmis")) i.tpEmis = static_cast<TpEmis>(ParaInt32(v, 1));
        else if (Eq(c, "cDV")) i.cDV = ParaInt32(v);
        else if (Eq(c, "tpAmb")) i.tpAmb = ParaAmb(v);
        else if (Eq(c, "finNFe")) i.finNFe = ParaInt32(v, 1);
        else if (Eq(c, "indFinal")) i.indFinal = ParaInt32(v);
        else if (Eq(c, "indPres")) i.indPres = ParaInt32(v);
        else if (Eq(c, "indIntermed")) i.indIntermed = ParaInt32(v);
        else if (Eq(c, "procEmi")) i.procEmi = ParaInt32(v);
        else if (Eq(c, "verProc")) i.verProc = v;
        else if (Eq(c, "dhCont")) i.dhCont = ParaDh(v);
        else if (Eq(c, "xJust")) i.xJust = v;
    }

    // Quantities and totals go through Decimal4, but the unit prices vUnCom and vUnTrib are read
    // as double. Unreadable numbers become 0 in either case.
    void Prod_(Prod& p, N c, const std::string& v) {
        if (Eq(c, "cProd")) p.cProd = v;
        else if (Eq(c, "cEAN")) p.cEAN = v;
        else if (Eq(c, "cBarra")) p.cBarra = v;
        else if (Eq(c, "xProd")) p.xProd = v;
        else if (Eq(c, "NCM")) p.NCM = v;
        else if (Eq(c, "CEST")) p.CEST = v;
        else if (Eq(c, "indEscala")) p.indEscala = v;
        else if (Eq(c, "CNPJFab")) p.CNPJFab = v;
        else if (Eq(c, "cBenef")) p.cBenef = v;
        else if (Eq(c, "EXTIPI")) p.EXTIPI = v;
        else if (Eq(c, "CFOP")) p.CFOP = v;
        else if (Eq(c, "uCom")) p.uCom = v;
        else if (Eq(c, "qCom")) p.qCom = ParaDec(v);
        else if (Eq(c, "vUnCom")) p.vUnCom = ParaDbl(v);
        else if (Eq(c, "vProd")) p.vProd = ParaDec(v);
        else if (Eq(c, "cEANTrib")) p.cEANTrib = v;
        else if (Eq(c, "cBarraTrib")) p.cBarraTrib = v;
        else if (Eq(c, "uTrib")) p.uTrib = v;
        else if (Eq(c, "qTrib")) p.qTrib = ParaDec(v);
        else if (Eq(c, "vUnTrib")) p.vUnTrib = ParaDbl(v);
        else if (Eq(c, "vFrete")) p.vFrete = ParaDec(v);
        else if (Eq(c, "vSeg")) p.vSeg = ParaDec(v);
        else if (Eq(c, "vDesc")) p.vDesc = ParaDec(v);
        else if (Eq(c, "vOutro")) p.vOutro = ParaDec(v);
        else if (Eq(c, "indTot")) p.indTot = ParaInt32(v, 1);
        else if (Eq(c, "xPed")) p.xPed = v;
        else if (Eq(c, "nItemPed")) p.nItemPed = v;
    }

    void ICMS_(ICMS& i, N c, const std::string& v) {
        // Pairs an element name with a pointer to member, so a further decimal field takes one row
        // and no new branch. A name missing from the table is ignored silently.
        struct Campo { N nome; Decimal4 ICMS::*membro; };
        static const Campo decimais[] = {
            {"vBC", &ICMS::vBC}, {"pRedBC", &ICMS::pRedBC}, {"pICMS", &ICMS::pICMS}, {"vICMS", &ICMS::vICMS},
            {"vBCFCP", &ICMS::vBCFCP}, {"pFCP", &ICMS::pFCP}, {"vFCP", &ICMS::vFCP}, {"pMVAST", &ICMS::pMVAST},
            {"pRedBCST", &ICMS::pRedBCST}, {"vBCST", &ICMS::vBCST}, {"pICMSST", &ICMS::pICMSST},
            {"vICMSST", &ICMS::vICMSST}, {"vBCFCPST", &ICMS::vBCFCPST}, {"pFCPST", &ICMS::pFCPST},
            {"vFCPST", &ICMS::vFCPST}, {"vBCSTRet", &ICMS::vBCSTRet}, {"pST", &ICMS::pST},
            {"vICMSSubstituto", &ICMS::vICMSSubstituto}, {"vICMSSTRet", &ICMS::vICMSSTRet},
            {"vBCFCPSTRet", &ICMS::vBCFCPSTRet}, {"pFCPSTRet", &ICMS::pFCPSTRet}, {"vFCPSTRet", &ICMS::vFCPSTRet},
            {"pRedBCEfet", &ICMS::pRedBCEfet}, {"vBCEfet", &ICMS::vBCEfet}, {"pICMSEfet", &ICMS::pICMSEfet},
            {"vICMSEfet", &ICMS::vICMSEfet}, {"pCredSN", &ICMS::pCredSN}, {"vCredICMSSN", &ICMS::vCredICMSSN},
            {"vICMSDeson", &ICMS::vICMSDeson}};
        // Text and integer fields are tested first because the table can hold Decimal4 members
        // alone; the loop handles whatever remains.
        if (Eq(c, "orig")) i.orig = ParaInt32(v);
        else if (Eq(c, "CST")) i.CST = v;
        else if (Eq(c, "CSOSN")) i.CSOSN = v;
        else if (Eq(c, "modBC")) i.modBC = ParaInt32(v, 3);
        else if (Eq(c, "modBCST")) i.modBCST = ParaInt32(v, 4);
        else if (Eq(c, "motDesICMS")) i.motDesICMS = ParaInt32(v);
        else
            for (const Campo& f : decimais)
                if (Eq(c, f.nome)) {
                    // Writes into the member that the row points to: for "vICMS" this is i.vICMS.
                    i.*f.membro = ParaDec(v);
                    break;
                }
    }

    // Both taxes share one structure, and pis chooses which spelling of the rate and amount is
    // accepted. With pis true, "pPIS" fills p.p, and a "pCOFINS" would be ignored.
    void PISCOFINS_(PISCOFINS& p, bool pis, N c, const std::string& v) {
        if (Eq(c, "CST")) p.CST = v;
        else if (Eq(c, "vBC")) p.vBC = ParaDec(v);
        else if (Eq(c, pis ? "pPIS" : "pCOFINS")) p.p = ParaDec(v);
        else if (Eq(c, pis ? "vPIS" : "vCOFINS")) p.v = ParaDec(v);
        else if (Eq(c, "qBCProd")) p.qBCProd = ParaDec(v);
        else if (Eq(c, "vAliqProd")) p.vAliqProd = ParaDec(v);
    }

    void Total_(N c, const std::string& v) {
        struct Campo { N nome; Decimal4 ICMSTot::*membro; };
        // Several names here also occur in the item table of ICMS_, such as vBC and vICMS. The
        // choice between item and total is made in Atribuir, from the parent group, before either
        // table is searched.
        static const Campo campos[] = {
            {"vBC", &ICMSTot::vBC}, {"vICMS", &ICMSTot::vICMS}, {"vICMSDeson", &ICMSTot::vICMSDeson},
            {"vFCPUFDest", &ICMSTot::vFCPUFDest}, {"vICMSUFDest", &ICMSTot::vICMSUFDest},
            {"vICMSUFRemet", &ICMSTot::vICMSUFRemet}, {"vFCP", &ICMSTot::vFCP}, {"vBCST", &ICMSTot::vBCST},
            {"vST", &ICMSTot::vST}, {"vFCPST", &ICMSTot::vFCPST}, {"vFCPSTRet", &ICMSTot::vFCPSTRet},
            {"qBCMono", &ICMSTot::qBCMono}, {"vICMSMono", &ICMSTot::vICMSMono},
            {"qBCMonoReten", &ICMSTot::qBCMonoReten}, {"vICMSMonoReten", &ICMSTot::vICMSMonoReten},
            {"qBCMonoRet", &ICMSTot::qBCMonoRet}, {"vICMSMonoRet", &ICMSTot::vICMSMonoRet},
            {"vProd", &ICMSTot::vProd}, {"vFrete", &ICMSTot::vFrete}, {"vSeg", &ICMSTot::vSeg},
            {"vDesc", &ICMSTot::vDesc}, {"vII", &ICMSTot::vII}, {"vIPI", &ICMSTot::vIPI},
            {"vIPIDevol", &ICMSTot::vIPIDevol}, {"vPIS", &ICMSTot::vPIS}, {"vCOFINS", &ICMSTot::vCOFINS},
            {"vOutro", &ICMSTot::vOutro}, {"vNF", &ICMSTot::vNF}, {"vTotTrib", &ICMSTot::vTotTrib}};
        for (const Campo& f : campos)
            if (Eq(c, f.nome)) {
                nfe.total.icmsTot.*f.membro = ParaDec(v);
                return;
            }
    }

    // Fields directly under detPag; those nested in its card element go to Card_, which fills the
    // same DetPag.
    void DetPag_(DetPag& d, N c, const std::string& v) {
        if (Eq(c, "indPag")) d.indPag = ParaInt32(v);
        else if (Eq(c, "tPag")) d.tPag = v;
        else if (Eq(c, "xPag")) d.xPag = v;
        else if (Eq(c, "vPag")) d.vPag = ParaDec(v);
        else if (Eq(c, "dPag")) d.dPag = ParaDh(v);
        else if (Eq(c, "CNPJPag")) d.CNPJPag = v;
        else if (Eq(c, "UFPag")) d.UFPag = v;
    }

    void Card_(DetPag& d, N c, const std::string& v) {
        // CNPJ here is the one inside card. It has its own member, apart from CNPJPag, which sits
        // directly under detPag.
        if (Eq(c, "tpIntegra")) d.tpIntegra = ParaInt32(v);
        else if (Eq(c, "CNPJ")) d.CNPJ = v;
        else if (Eq(c, "tBand")) d.tBand = v;
        else if (Eq(c, "cAut")) d.cAut = v;
        else if (Eq(c, "CNPJReceb")) d.CNPJReceb = v;
        else if (Eq(c, "idTermPag")) d.idTermPag = v;
    }

    // Reads the children of infProt. The digest of the authorised document arrives as digVal and
    // is kept apart from the DigestValue of the signature.
    void Prot_(N c, const std::string& v) {
        ProcNFe& p = nfe.procNFe;
        if (Eq(c, "tpAmb")) p.tpAmb = ParaAmb(v);
        else if (Eq(c, "verAplic")) p.verAplic = v;
        else if (Eq(c, "chNFe")) p.chNFe = v;
        else if (Eq(c, "dhRecbto")) p.dhRecbto = ParaDh(v);
        else if (Eq(c, "nProt")) p.nProt = v;
        else if (Eq(c, "digVal")) p.digVal = v;
        else if (Eq(c, "cStat")) p.cStat = ParaInt32(v);
        else if (Eq(c, "xMotivo")) p.xMotivo = v;
        else if (Eq(c, "cMsg")) p.cMsg = ParaInt32(v);
        else if (Eq(c, "xMsg")) p.xMsg = v;
    }


    // Chooses the destination of a closed element from its name and the groups of its parent and
    // grandparent. Groups with their own method return at once; the rest are handled in the chain
    // below. Containers also pass through when they close and leave the model unchanged, since
    // their names match no field of the parent. Unknown elements are ignored in the same way, so
    // additional fields in a document do not cause an error.
    void Atribuir(N c, Grupo pai, Grupo avo, const std::string& v) {
        if (pai == Grupo::Ide) return Ide_(c, v);
        // The emptiness test guards back(), which is undefined on an empty vector: a prod outside
        // any det would otherwise reach it. The other list branches do the same.
        if (pai == Grupo::Prod && !nfe.det.empty()) return Prod_(nfe.det.back().prod, c, v);
        // Tax fields sit one level deeper, under an element whose name varies. When vBC closes in
        // <ICMS><ICMS00><vBC>, the parent ICMS00 is Outro and the grandparent is ICMS, so the
        // grandparent decides. PIS and COFINS work alike.
        if (avo == Grupo::ICMS && !nfe.det.empty()) return ICMS_(nfe.det.back().imposto.icms, c, v);
        if (avo == Grupo::PIS && !nfe.det.empty()) return PISCOFINS_(nfe.det.back().imposto.PIS, true, c, v);
        if (avo == Grupo::COFINS && !nfe.det.empty()) return PISCOFINS_(nfe.det.back().imposto.COFINS, false, c, v);
        if (pai == Grupo::ICMSTot) return Total_(c, v);
        if (pai == Grupo::DetPag && !nfe.pag.detPag.empty()) return DetPag_(nfe.pag.detPag.back(), c, v);
        if (pai == Grupo::Card && !nfe.pag.detPag.empty()) return Card_(nfe.pag.detPag.back(), c, v);
        if (pai == Grupo::InfProt) return Prot_(c, v);
        // Accepted right under imposto, which makes it the item's value; the vTotTrib of the
        // totals was already taken by the ICMSTot branch.
        if (pai == Grupo::Imposto && Eq(c, "vTotTrib") && !nfe.det.empty()) {
            nfe.det.back().imposto.vTotTrib = ParaDec(v);
        } else if (pai == Grupo::Det && Eq(c, "infAdProd") && !nfe.det.empty()) {
            nfe.det.back().infAdProd = v;
        } else if (pai == Grupo::Emit) {
            Emit& e = nfe.emit;
            // A company or a person may be named, so both elements fill one member; should both
            // appear, the later one wins.
            if (Eq(c, "CNPJ") || Eq(c, "CPF")) e.CNPJCPF = v;
            else if (Eq(c, "xNome")) e.xNome = v;
            else if (Eq(c, "xFant")) e.xFant = v;
            else if (Eq(c, "IE")) e.IE = v;
            else if (Eq(c, "IEST")) e.IEST = v;
            else if (Eq(c, "IM")) e.IM = v;
            else if (Eq(c, "CNAE")) e.CNAE = v;
            else if (Eq(c, "CRT")) e.crt = static_cast<CRT>(ParaInt32(v, 1));
        } else if (pai == Grupo::EnderEmit) {
            Endereco_(nfe.emit.EnderEmit, c, v);
        } else if (pai == Grupo::Dest) {
            Dest& d = nfe.dest;
            // As with the emitter, CNPJ and CPF share a member. A foreign identification is stored
            // separately.
            if (Eq(c, "CNPJ") || Eq(c, "CPF")) d.CNPJCPF = v;
            else if (Eq(c, "idEstrangeiro")) d.idEstrangeiro = v;
            else if (Eq(c, "xNome")) d.xNome = v;
            else if (Eq(c, "indIEDest")) d.indIEDest = static_cast<IndIEDest>(ParaInt32(v, 9));
            else if (Eq(c, "IE")) d.IE = v;
            else if (Eq(c, "ISUF")) d.ISUF = v;
            else if (Eq(c, "IM")) d.IM = v;
            else if (Eq(c, "email")) d.email = v;
        } else if (pai == Grupo::EnderDest) {
            Endereco_(nfe.dest.EnderDest, c, v);
        } else if (pai == Grupo::Avulsa && Eq(c, "CNPJ")) {
            nfe.avulsa.CNPJ = v;
        } else if (pai == Grupo::AutXML && !nfe.autXML.empty() && (Eq(c, "CNPJ") || Eq(c, "CPF"))) {
            nfe.autXML.back().CNPJCPF = v;
        } else if (pai == Grupo::NFref && !nfe.ide.NFrefs.empty() && Eq(c, "refNFe")) {
            nfe.ide.NFrefs.back().refNFe = v;
        } else if (pai == Grupo::Transp && Eq(c, "modFrete")) {
            nfe.transp.modFrete = static_cast<ModFrete>(ParaInt32(v, 9));
        } else if (pai == Grupo::Pag && Eq(c, "vTroco")) {
            nfe.pag.vTroco = ParaDec(v);
        } else if (pai == Grupo::InfIntermed) {
            if (Eq(c, "CNPJ")) nfe.infIntermed.CNPJ = v;
            else if (Eq(c, "idCadIntTran")) nfe.infIntermed.idCadIntTran = v;
        } else if (pai == Grupo::InfAdic) {
            if (Eq(c, "infAdFisco")) nfe.infAdic.infAdFisco = v;
            else if (Eq(c, "infCpl")) nfe.infAdic.infCpl = v;
        } else if (Eq(c, "xTexto") && pai == Grupo::ObsCont && !nfe.infAdic.obsCont.empty()) {
            // The entry and its xCampo were created by Inicio from the attribute; this completes
            // it.
            nfe.infAdic.obsCont.back().xTexto = v;
        } else if (Eq(c, "xTexto") && pai == Grupo::ObsFisco && !nfe.infAdic.obsFisco.empty()) {
            nfe.infAdic.obsFisco.back().xTexto = v;
        } else if (pai == Grupo::ProcRef && !nfe.infAdic.procRef.empty()) {
            ProcRef& r = nfe.infAdic.procRef.back();
            if (Eq(c, "nProc")) r.nProc = v;
            else if (Eq(c, "indProc")) r.indProc = ParaInt32(v);
            else if (Eq(c, "tpAto")) r.tpAto = v;
        } else if (pai == Grupo::InfRespTec) {
            InfRespTec& r = nfe.infRespTec;
            if (Eq(c, "CNPJ")) r.CNPJ = v;
            else if (Eq(c, "xContato")) r.xContato = v;
            else if (Eq(c, "email")) r.email = v;
            else if (Eq(c, "fone")) r.fone = v;
            else if (Eq(c, "idCSRT")) r.idCSRT = ParaInt32(v);
            else if (Eq(c, "hashCSRT")) r.hashCSRT = v;
        } else if (pai == Grupo::InfNFeSupl) {
            if (Eq(c, "qrCode")) nfe.infNFeSupl.qrCode = v;
            else if (Eq(c, "urlChave")) nfe.infNFeSupl.urlChave = v;
        } else if (!dentroProt_) {
            // Each value is tied to its parent, so a same-named element elsewhere is not taken.
            // DigestValue lies under Reference, two levels below Signature, and is therefore
            // matched by Reference.
            if (Eq(c, "DigestValue") && pai == Grupo::Reference) nfe.signature.DigestValue = v;
            else if (Eq(c, "SignatureValue") && pai == Grupo::Signature) nfe.signature.SignatureValue = v;
            else if (Eq(c, "X509Certificate") && pai == Grupo::X509Data) nfe.signature.X509Certificate = v;
        }
    }

    // nome points into the parser's dictionary and is not owned here, so a level must not be used
    // after the context is freed.
    struct Nivel { N nome; Grupo grupo; };
    std::vector<Nivel> pilha_;
    // Keyed by pointer value, not by text. This works because the parser hands out one pointer per
    // distinct name for as long as its dictionary lives; names from another source would need a
    // key that compares characters.
    std::unordered_map<N, Grupo> grupos_;
    std::string texto_;
    bool dentroProt_ = false;
};

void SaxInicio(void* ctx, const xmlChar* nome, const xmlChar*, const xmlChar*, int, const xmlChar**, int nAtributos,
               int, const xmlChar** atributos) {
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    // The context arrives as ctx because LerNFe sets userData to it, and it is needed to stop the
    // parser.
    auto* l = static_cast<Leitor*>(c->_private);
    l->Inicio(reinterpret_cast<N>(nome), nAtributos, atributos);
    // Stops at the wrong root, so the rest of the input is not read into the model.
    if (!l->erroEstrutura.empty()) xmlStopParser(c);
}
void SaxFim(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    static_cast<Leitor*>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->Fim();
}
// Serves both ordinary characters and CDATA, so the two are joined when they are mixed in one
// value. The text is not null-terminated, hence len.
void SaxTexto(void* ctx, const xmlChar* t, int len) {
    static_cast<Leitor*>(static_cast<xmlParserCtxtPtr>(ctx)->_private)->Texto(reinterpret_cast<N>(t), len);
}
// Called on reaching a DOCTYPE, before its internal declarations are processed. Stopping here
// means no entity defined there is expanded, and the flag lets LerNFe report the precise cause.
void SaxDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* c = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<Leitor*>(c->_private)->doctype = true;
    xmlStopParser(c);
}

}  // namespace

// Runs the parser over the text with a Leitor as receiver, then turns the outcome into a model or
// an EFiscalError. The handlers do not throw their own errors; everything is checked after the
// context is freed, because an exception passing through the parse would skip that release.
NFe LerNFe(std::string_view xml) {
    // Also keeps the size well within int, the type libxml2 takes below.
    if (xml.size() > kTamanhoMaximoXml) throw EFiscalError("Documento XML muito grande");
    // Checked ahead of parsing, so a document over the limit does not reach the parser.
    if (!exchange::atributosDentroDoLimite(xml))
        throw EFiscalError("XML inválido: um elemento tem atributos demais");
    // Zeroed handlers mean that events without a callback, such as comments and processing
    // instructions, are dropped.
    xmlSAXHandler sax{};
    // Without this mark libxml2 would use the older SAX1 interface and not call startElementNs and
    // endElementNs.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = SaxInicio;
    sax.endElementNs = SaxFim;
    sax.characters = SaxTexto;
    sax.cdataBlock = SaxTexto;
    sax.internalSubset = SaxDoctype;

    Leitor leitor;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(xml.data(), static_cast<int>(xml.size()));
    // libxml2 returns null for an empty buffer as well as when allocation fails, which is why the
    // message names both.
    if (!ctxt) throw EFiscalError("XML vazio ou sem memória para lê-lo");
    // Kept because the context owns this handler; it has to be put back before the release.
    xmlSAXHandlerPtr original = ctxt->sax;
    ctxt->sax = &sax;
    ctxt->userData = ctxt;  // callbacks receive the context; the reader travels in _private
    ctxt->_private = &leitor;
    // Applied after the handler swap, since the options also act on the handler currently
    // installed. NONET bars network access, and the other two silence libxml2's own printing; the
    // error stays readable from the context.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    xmlParseDocument(ctxt);
    // The result, message and line are copied out now because they belong to the context, which is
    // freed before they are used.
    bool bemFormado = ctxt->wellFormed != 0;
    std::string mensagem;
    int linha = 0;
    if (const xmlError* e = xmlCtxtGetLastError(ctxt); e && e->message) {
        mensagem = Trim(e->message);
        linha = e->line;
    }
    // xmlFreeParserCtxt frees the handler it finds, and sax lives on the stack, so freeing without
    // this line would corrupt memory.
    ctxt->sax = original;
    xmlFreeParserCtxt(ctxt);

    // The two deliberate stops are tested first: a stopped parse may also count as malformed, and
    // the general message would then hide the real reason.
    if (leitor.doctype) throw EFiscalError("XML inválido: declarações DOCTYPE não são aceitas");
    if (!leitor.erroEstrutura.empty()) throw EFiscalError(leitor.erroEstrutura);
    if (!bemFormado)
        throw EFiscalError("XML mal formado: " + (mensagem.empty() ? std::string("estrutura inválida") : mensagem) +
                           (linha > 0 ? " (linha " + std::to_string(linha) + ")" : std::string()));
    // Well-formed XML may still lack the required groups, and the model would then look like a
    // note with empty fields.
    if (!leitor.viuInfNFe) throw EFiscalError("XML não é uma NF-e: grupo <infNFe> não encontrado");
    if (!leitor.viuIde) throw EFiscalError("XML inválido: grupo <ide> não encontrado");
    if (!leitor.viuEmit) throw EFiscalError("XML inválido: grupo <emit> não encontrado");
    // The explicit move is needed because nfe is a member, not a local variable, and would be
    // copied otherwise.
    return std::move(leitor.nfe);
}

}  // namespace tkavlo::fiscal
