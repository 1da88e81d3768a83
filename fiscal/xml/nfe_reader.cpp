#include "xml/nfe_reader.hpp"

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "xml/limpeza.hpp"

namespace tkavlo::fiscal {

namespace {

const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Converter(std::string_view bytes, const std::string& de) {
    iconv_t cd = iconv_open("UTF-8", de.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) throw EFiscalError("Codificação de caracteres não suportada: \"" + de + "\"");
    std::string saida(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = saida.data();
    std::size_t outLeft = saida.size();
    std::size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        throw EFiscalError("Conteúdo do XML inválido para a codificação \"" + de + "\"");
    saida.resize(saida.size() - outLeft);
    return saida;
}

// Encoding named in a leading declaration, "" when none.
std::string EncodingDeclarado(std::string_view t, std::size_t& fimDeclaracao) {
    fimDeclaracao = 0;
    if (!IniciaCom(t, "<?xml")) return {};
    std::size_t fim = t.find("?>");
    if (fim == std::string_view::npos) return {};
    fimDeclaracao = fim + 2;
    std::string_view d = t.substr(0, fim);
    std::size_t p = d.find("encoding");
    if (p == std::string_view::npos) return {};
    p = d.find_first_of("\"'", p);
    if (p == std::string_view::npos) return {};
    std::size_t q = d.find(d[p], p + 1);
    if (q == std::string_view::npos) return {};
    return std::string(d.substr(p + 1, q - p - 1));
}

struct Entidade {
    const char* nome;
    int32_t cp;
};
// HTML named letters that some software writes into NF-e texts (not defined in XML).
constexpr Entidade kEntidades[] = {
    {"aacute", 0xE1}, {"Aacute", 0xC1}, {"eacute", 0xE9}, {"Eacute", 0xC9}, {"iacute", 0xED}, {"Iacute", 0xCD},
    {"oacute", 0xF3}, {"Oacute", 0xD3}, {"uacute", 0xFA}, {"Uacute", 0xDA}, {"agrave", 0xE0}, {"Agrave", 0xC0},
    {"acirc", 0xE2},  {"Acirc", 0xC2},  {"ecirc", 0xEA},  {"Ecirc", 0xCA},  {"ocirc", 0xF4},  {"Ocirc", 0xD4},
    {"atilde", 0xE3}, {"Atilde", 0xC3}, {"otilde", 0xF5}, {"Otilde", 0xD5}, {"uuml", 0xFC},   {"Uuml", 0xDC},
    {"ccedil", 0xE7}, {"Ccedil", 0xC7},
};

std::string DecodificarEntidadesHtml(std::string t) {
    if (t.find('&') == std::string::npos) return t;
    std::string r;
    r.reserve(t.size());
    for (std::size_t i = 0; i < t.size();) {
        if (t[i] == '&') {
            std::size_t fim = t.find(';', i);
            if (fim != std::string::npos && fim - i <= 8) {
                std::string_view nome(t.data() + i + 1, fim - i - 1);
                bool achou = false;
                for (const auto& e : kEntidades)
                    if (nome == e.nome) {
                        CodificarUtf8(r, e.cp);
                        achou = true;
                        break;
                    }
                if (achou) {
                    i = fim + 1;
                    continue;
                }
            }
        }
        r += t[i++];
    }
    return r;
}

}  // namespace

std::string PrepararTextoXml(std::string_view b) {
    if (b.size() > kTamanhoMaximoXml)
        throw EFiscalError("Arquivo XML muito grande (" + std::to_string(b.size() / (1024 * 1024)) +
                           " MB). O tamanho máximo aceito é de " + std::to_string(kTamanhoMaximoXml / (1024 * 1024)) +
                           " MB");
    std::string t;
    if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xFE)
        t = Converter(b.substr(2), "UTF-16LE");
    else if (b.size() >= 2 && static_cast<unsigned char>(b[0]) == 0xFE && static_cast<unsigned char>(b[1]) == 0xFF)
        t = Converter(b.substr(2), "UTF-16BE");
    else if (b.size() >= 3 && IniciaCom(b, "\xEF\xBB\xBF"))
        t = std::string(b.substr(3));
    else
        t = std::string(b);
    std::size_t ini = t.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) return kDeclaracao;
    t.erase(0, ini);
    std::size_t fimDecl = 0;
    std::string enc = Maiusculas(EncodingDeclarado(t, fimDecl));
    if (!enc.empty() && enc != "UTF-8" && enc != "UTF8" && enc != "UTF-16") {
        t = Converter(std::string_view(t).substr(fimDecl), enc);
        fimDecl = 0;
    }
    std::string corpo = t.substr(fimDecl);
    std::size_t pos = 0;
    if (!Utf8Valido(corpo, &pos))
        throw EFiscalError("O XML não está codificado em UTF-8 (byte inválido na posição " + std::to_string(pos + fimDecl) +
                           "). Informe a codificação na declaração <?xml ... encoding=...?>");
    return kDeclaracao + DecodificarEntidadesHtml(std::move(corpo));
}

std::vector<std::string> SepararDocumentos(std::string_view t) {
    std::vector<std::string> pecas;
    const std::string_view fimNFe = "</NFe>";
    for (;;) {
        std::size_t p = t.find(fimNFe);
        if (p == std::string_view::npos) break;
        std::size_t corte = p + fimNFe.size();
        // the protocol follows the NFe inside nfeProc: keep it with this document
        std::size_t resto = t.find_first_not_of(" \t\r\n", corte);
        if (resto != std::string_view::npos && t.substr(resto, 8) == "<protNFe") {
            for (std::string_view fim : {std::string_view("</nfeProc>"), std::string_view("</procNFe>")}) {
                std::size_t q = t.find(fim, resto);
                std::size_t proxima = t.find("<NFe", resto);
                if (q != std::string_view::npos && (proxima == std::string_view::npos || q < proxima)) {
                    corte = q + fim.size();
                    break;
                }
            }
        }
        std::string peca = Trim(t.substr(0, corte));
        // drop any declaration in front of the piece
        while (IniciaCom(peca, "<?xml")) {
            std::size_t f = peca.find("?>");
            peca = f == std::string::npos ? std::string() : Trim(std::string_view(peca).substr(f + 2));
        }
        pecas.push_back(std::move(peca));
        t = t.substr(corte);
    }
    return pecas;
}

// ---------------------------------------------------------------------------------------
namespace {

struct DocLivre {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

bool Nome(const xmlNode* n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), nome) == 0;
}

const xmlNode* Filho(const xmlNode* pai, const char* nome) {
    if (!pai) return nullptr;
    for (const xmlNode* c = pai->children; c; c = c->next)
        if (Nome(c, nome)) return c;
    return nullptr;
}

std::vector<const xmlNode*> Filhos(const xmlNode* pai, const char* nome) {
    std::vector<const xmlNode*> r;
    if (!pai) return r;
    for (const xmlNode* c = pai->children; c; c = c->next)
        if (Nome(c, nome)) r.push_back(c);
    return r;
}

// First child element whatever its name (for choice groups like ICMS00 / ICMSSN102).
const xmlNode* PrimeiroElemento(const xmlNode* pai) {
    if (!pai) return nullptr;
    for (const xmlNode* c = pai->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

std::string Texto(const xmlNode* n) {
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    if (!c) return {};
    std::string s = reinterpret_cast<const char*>(c);
    xmlFree(c);
    return s;
}

std::string Str(const xmlNode* pai, const char* nome) { return Trim(Texto(Filho(pai, nome))); }
int64_t Int(const xmlNode* pai, const char* nome, int64_t padrao = 0) {
    return StrToInt64Def(Str(pai, nome), padrao);
}
int Int32(const xmlNode* pai, const char* nome, int padrao = 0) {
    int64_t v = Int(pai, nome, padrao);
    return (v > 2147483647 || v < -2147483647) ? padrao : static_cast<int>(v);
}
Decimal4 Dec(const xmlNode* pai, const char* nome) {
    auto v = Decimal4::Ler(Str(pai, nome));
    return v ? *v : Decimal4();
}
double Dbl(const xmlNode* pai, const char* nome) {
    std::string s = Str(pai, nome);
    if (s.empty()) return 0;
    char* fim = nullptr;
    double v = std::strtod(s.c_str(), &fim);
    return (fim && *fim == '\0') ? v : 0;
}
DataHora Dh(const xmlNode* pai, const char* nome) {
    auto d = DataHora::Ler(Str(pai, nome));
    return d ? *d : DataHora();
}
std::string Atributo(const xmlNode* n, const char* nome) {
    if (!n) return {};
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome));
    if (!v) return {};
    std::string s = reinterpret_cast<const char*>(v);
    xmlFree(v);
    return s;
}
std::string CNPJouCPF(const xmlNode* pai) {
    std::string s = Str(pai, "CNPJ");
    return s.empty() ? Str(pai, "CPF") : s;
}
TpAmb Amb(int v) { return v == 1 ? TpAmb::taProducao : TpAmb::taHomologacao; }

void LerEndereco(const xmlNode* n, Endereco& e) {
    if (!n) return;
    e.xLgr = Str(n, "xLgr");
    e.nro = Str(n, "nro");
    e.xCpl = Str(n, "xCpl");
    e.xBairro = Str(n, "xBairro");
    e.cMun = Int32(n, "cMun");
    e.xMun = Str(n, "xMun");
    e.UF = Str(n, "UF");
    e.CEP = Str(n, "CEP");
    e.cPais = Int32(n, "cPais");
    e.xPais = Str(n, "xPais");
    e.fone = Str(n, "fone");
}

void LerICMS(const xmlNode* grupo, ICMS& i) {
    if (!grupo) return;
    i.orig = Int32(grupo, "orig");
    i.CST = Str(grupo, "CST");
    i.CSOSN = Str(grupo, "CSOSN");
    i.modBC = Int32(grupo, "modBC", 3);
    i.vBC = Dec(grupo, "vBC");
    i.pRedBC = Dec(grupo, "pRedBC");
    i.pICMS = Dec(grupo, "pICMS");
    i.vICMS = Dec(grupo, "vICMS");
    i.vBCFCP = Dec(grupo, "vBCFCP");
    i.pFCP = Dec(grupo, "pFCP");
    i.vFCP = Dec(grupo, "vFCP");
    i.modBCST = Int32(grupo, "modBCST", 4);
    i.pMVAST = Dec(grupo, "pMVAST");
    i.pRedBCST = Dec(grupo, "pRedBCST");
    i.vBCST = Dec(grupo, "vBCST");
    i.pICMSST = Dec(grupo, "pICMSST");
    i.vICMSST = Dec(grupo, "vICMSST");
    i.vBCFCPST = Dec(grupo, "vBCFCPST");
    i.pFCPST = Dec(grupo, "pFCPST");
    i.vFCPST = Dec(grupo, "vFCPST");
    i.vBCSTRet = Dec(grupo, "vBCSTRet");
    i.pST = Dec(grupo, "pST");
    i.vICMSSubstituto = Dec(grupo, "vICMSSubstituto");
    i.vICMSSTRet = Dec(grupo, "vICMSSTRet");
    i.vBCFCPSTRet = Dec(grupo, "vBCFCPSTRet");
    i.pFCPSTRet = Dec(grupo, "pFCPSTRet");
    i.vFCPSTRet = Dec(grupo, "vFCPSTRet");
    i.pRedBCEfet = Dec(grupo, "pRedBCEfet");
    i.vBCEfet = Dec(grupo, "vBCEfet");
    i.pICMSEfet = Dec(grupo, "pICMSEfet");
    i.vICMSEfet = Dec(grupo, "vICMSEfet");
    i.pCredSN = Dec(grupo, "pCredSN");
    i.vCredICMSSN = Dec(grupo, "vCredICMSSN");
    i.vICMSDeson = Dec(grupo, "vICMSDeson");
    i.motDesICMS = Int32(grupo, "motDesICMS");
}

void LerPISCOFINS(const xmlNode* n, PISCOFINS& p, bool pis) {
    const xmlNode* g = PrimeiroElemento(n);
    if (!g) return;
    p.CST = Str(g, "CST");
    p.vBC = Dec(g, "vBC");
    p.p = Dec(g, pis ? "pPIS" : "pCOFINS");
    p.v = Dec(g, pis ? "vPIS" : "vCOFINS");
    p.qBCProd = Dec(g, "qBCProd");
    p.vAliqProd = Dec(g, "vAliqProd");
}

void LerInfNFe(const xmlNode* inf, NFe& nfe) {
    nfe.infNFe.ID = Trim(Atributo(inf, "Id"));
    std::string versao = Atributo(inf, "versao");
    if (auto v = Decimal4::Ler(versao)) nfe.infNFe.versao = v->ComoDouble();

    const xmlNode* ide = Filho(inf, "ide");
    if (!ide) throw EFiscalError("XML inválido: grupo <ide> não encontrado");
    Ide& i = nfe.ide;
    i.cUF = Int32(ide, "cUF");
    i.cNF = Int(ide, "cNF");
    i.natOp = Str(ide, "natOp");
    i.indPag = Int32(ide, "indPag");
    i.modelo = Int32(ide, "mod");
    i.serie = Int32(ide, "serie");
    i.nNF = Int(ide, "nNF");
    i.dEmi = Filho(ide, "dhEmi") ? Dh(ide, "dhEmi") : Dh(ide, "dEmi");
    i.dSaiEnt = Filho(ide, "dhSaiEnt") ? Dh(ide, "dhSaiEnt") : Dh(ide, "dSaiEnt");
    i.tpNF = Int32(ide, "tpNF", 1);
    i.idDest = Int32(ide, "idDest", 1);
    i.cMunFG = Int32(ide, "cMunFG");
    i.tpImp = Int32(ide, "tpImp");
    i.tpEmis = static_cast<TpEmis>(Int32(ide, "tpEmis", 1));
    i.cDV = Int32(ide, "cDV");
    i.tpAmb = Amb(Int32(ide, "tpAmb", 2));
    i.finNFe = Int32(ide, "finNFe", 1);
    i.indFinal = Int32(ide, "indFinal");
    i.indPres = Int32(ide, "indPres");
    i.indIntermed = Filho(ide, "indIntermed") ? Int32(ide, "indIntermed") : -1;
    i.procEmi = Int32(ide, "procEmi");
    i.verProc = Str(ide, "verProc");
    i.dhCont = Dh(ide, "dhCont");
    i.xJust = Str(ide, "xJust");
    i.NFrefs.clear();
    for (const xmlNode* r : Filhos(ide, "NFref"))
        if (Filho(r, "refNFe")) i.NFrefs.push_back(NFref{Str(r, "refNFe")});

    const xmlNode* emit = Filho(inf, "emit");
    if (!emit) throw EFiscalError("XML inválido: grupo <emit> não encontrado");
    Emit& e = nfe.emit;
    e.CNPJCPF = CNPJouCPF(emit);
    e.xNome = Str(emit, "xNome");
    e.xFant = Str(emit, "xFant");
    LerEndereco(Filho(emit, "enderEmit"), e.EnderEmit);
    e.IE = Str(emit, "IE");
    e.IEST = Str(emit, "IEST");
    e.IM = Str(emit, "IM");
    e.CNAE = Str(emit, "CNAE");
    e.crt = static_cast<CRT>(Int32(emit, "CRT", 1));

    if (const xmlNode* av = Filho(inf, "avulsa")) nfe.avulsa.CNPJ = Str(av, "CNPJ");

    nfe.dest = Dest{};
    if (const xmlNode* d = Filho(inf, "dest")) {
        Dest& t = nfe.dest;
        t.CNPJCPF = CNPJouCPF(d);
        t.idEstrangeiro = Str(d, "idEstrangeiro");
        t.xNome = Str(d, "xNome");
        LerEndereco(Filho(d, "enderDest"), t.EnderDest);
        t.indIEDest = static_cast<IndIEDest>(Int32(d, "indIEDest", 9));
        t.IE = Str(d, "IE");
        t.ISUF = Str(d, "ISUF");
        t.IM = Str(d, "IM");
        t.email = Str(d, "email");
    }
    nfe.autXML.clear();
    for (const xmlNode* a : Filhos(inf, "autXML")) nfe.autXML.push_back(AutXML{CNPJouCPF(a)});

    nfe.det.clear();
    for (const xmlNode* dn : Filhos(inf, "det")) {
        Det d;
        const xmlNode* p = Filho(dn, "prod");
        d.prod.nItem = static_cast<int>(StrToInt64Def(Atributo(dn, "nItem"), 0));
        d.prod.cProd = Str(p, "cProd");
        d.prod.cEAN = Str(p, "cEAN");
        d.prod.cBarra = Str(p, "cBarra");
        d.prod.xProd = Str(p, "xProd");
        d.prod.NCM = Str(p, "NCM");
        d.prod.CEST = Str(p, "CEST");
        d.prod.indEscala = Str(p, "indEscala");
        d.prod.CNPJFab = Str(p, "CNPJFab");
        d.prod.cBenef = Str(p, "cBenef");
        d.prod.EXTIPI = Str(p, "EXTIPI");
        d.prod.CFOP = Str(p, "CFOP");
        d.prod.uCom = Str(p, "uCom");
        d.prod.qCom = Dec(p, "qCom");
        d.prod.vUnCom = Dbl(p, "vUnCom");
        d.prod.vProd = Dec(p, "vProd");
        d.prod.cEANTrib = Str(p, "cEANTrib");
        d.prod.cBarraTrib = Str(p, "cBarraTrib");
        d.prod.uTrib = Str(p, "uTrib");
        d.prod.qTrib = Dec(p, "qTrib");
        d.prod.vUnTrib = Dbl(p, "vUnTrib");
        d.prod.vFrete = Dec(p, "vFrete");
        d.prod.vSeg = Dec(p, "vSeg");
        d.prod.vDesc = Dec(p, "vDesc");
        d.prod.vOutro = Dec(p, "vOutro");
        d.prod.indTot = Int32(p, "indTot", 1);
        d.prod.xPed = Str(p, "xPed");
        d.prod.nItemPed = Str(p, "nItemPed");
        const xmlNode* imp = Filho(dn, "imposto");
        d.imposto.vTotTrib = Dec(imp, "vTotTrib");
        LerICMS(PrimeiroElemento(Filho(imp, "ICMS")), d.imposto.icms);
        LerPISCOFINS(Filho(imp, "PIS"), d.imposto.PIS, true);
        LerPISCOFINS(Filho(imp, "COFINS"), d.imposto.COFINS, false);
        d.infAdProd = Str(dn, "infAdProd");
        nfe.det.push_back(std::move(d));
    }

    const xmlNode* tot = Filho(Filho(inf, "total"), "ICMSTot");
    ICMSTot& t = nfe.total.icmsTot;
    t = ICMSTot{};
    if (tot) {
        t.vBC = Dec(tot, "vBC"); t.vICMS = Dec(tot, "vICMS"); t.vICMSDeson = Dec(tot, "vICMSDeson");
        t.vFCPUFDest = Dec(tot, "vFCPUFDest"); t.vICMSUFDest = Dec(tot, "vICMSUFDest");
        t.vICMSUFRemet = Dec(tot, "vICMSUFRemet"); t.vFCP = Dec(tot, "vFCP"); t.vBCST = Dec(tot, "vBCST");
        t.vST = Dec(tot, "vST"); t.vFCPST = Dec(tot, "vFCPST"); t.vFCPSTRet = Dec(tot, "vFCPSTRet");
        t.qBCMono = Dec(tot, "qBCMono"); t.vICMSMono = Dec(tot, "vICMSMono");
        t.qBCMonoReten = Dec(tot, "qBCMonoReten"); t.vICMSMonoReten = Dec(tot, "vICMSMonoReten");
        t.qBCMonoRet = Dec(tot, "qBCMonoRet"); t.vICMSMonoRet = Dec(tot, "vICMSMonoRet");
        t.vProd = Dec(tot, "vProd"); t.vFrete = Dec(tot, "vFrete"); t.vSeg = Dec(tot, "vSeg");
        t.vDesc = Dec(tot, "vDesc"); t.vII = Dec(tot, "vII"); t.vIPI = Dec(tot, "vIPI");
        t.vIPIDevol = Dec(tot, "vIPIDevol"); t.vPIS = Dec(tot, "vPIS"); t.vCOFINS = Dec(tot, "vCOFINS");
        t.vOutro = Dec(tot, "vOutro"); t.vNF = Dec(tot, "vNF"); t.vTotTrib = Dec(tot, "vTotTrib");
    }
    nfe.transp.modFrete = static_cast<ModFrete>(Int32(Filho(inf, "transp"), "modFrete", 9));

    nfe.pag = Pag{};
    if (const xmlNode* pag = Filho(inf, "pag")) {
        for (const xmlNode* dp : Filhos(pag, "detPag")) {
            DetPag d;
            d.indPag = Filho(dp, "indPag") ? Int32(dp, "indPag") : -1;
            d.tPag = Str(dp, "tPag");
            d.xPag = Str(dp, "xPag");
            d.vPag = Dec(dp, "vPag");
            d.dPag = Dh(dp, "dPag");
            d.CNPJPag = Str(dp, "CNPJPag");
            d.UFPag = Str(dp, "UFPag");
            if (const xmlNode* c = Filho(dp, "card")) {
                d.tpIntegra = Int32(c, "tpIntegra");
                d.CNPJ = Str(c, "CNPJ");
                d.tBand = Str(c, "tBand");
                d.cAut = Str(c, "cAut");
                d.CNPJReceb = Str(c, "CNPJReceb");
                d.idTermPag = Str(c, "idTermPag");
            }
            nfe.pag.detPag.push_back(std::move(d));
        }
        nfe.pag.vTroco = Dec(pag, "vTroco");
    }

    nfe.infAdic = InfAdic{};
    if (const xmlNode* a = Filho(inf, "infAdic")) {
        nfe.infAdic.infAdFisco = Str(a, "infAdFisco");
        nfe.infAdic.infCpl = Str(a, "infCpl");
        for (const xmlNode* o : Filhos(a, "obsCont")) nfe.infAdic.obsCont.push_back({Atributo(o, "xCampo"), Str(o, "xTexto")});
        for (const xmlNode* o : Filhos(a, "obsFisco")) nfe.infAdic.obsFisco.push_back({Atributo(o, "xCampo"), Str(o, "xTexto")});
        for (const xmlNode* r : Filhos(a, "procRef"))
            nfe.infAdic.procRef.push_back({Str(r, "nProc"), Int32(r, "indProc"), Str(r, "tpAto")});
    }
    nfe.infRespTec = InfRespTec{};
    if (const xmlNode* r = Filho(inf, "infRespTec")) {
        nfe.infRespTec.CNPJ = Str(r, "CNPJ");
        nfe.infRespTec.xContato = Str(r, "xContato");
        nfe.infRespTec.email = Str(r, "email");
        nfe.infRespTec.fone = Str(r, "fone");
        nfe.infRespTec.idCSRT = Int32(r, "idCSRT");
        nfe.infRespTec.hashCSRT = Str(r, "hashCSRT");
    }
}

}  // namespace

NFe LerNFe(std::string_view xml) {
    if (xml.size() > kTamanhoMaximoXml) throw EFiscalError("Documento XML muito grande");
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt) throw EFiscalError("Sem memória para ler o XML");
    std::unique_ptr<xmlDoc, DocLivre> doc(xmlCtxtReadMemory(ctxt.get(), xml.data(), static_cast<int>(xml.size()),
                                                            nullptr, "UTF-8",
                                                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !ctxt->wellFormed) {
        const xmlError* e = xmlCtxtGetLastError(ctxt.get());
        std::string msg = e && e->message ? Trim(e->message) : std::string("estrutura inválida");
        throw EFiscalError("XML mal formado: " + msg + (e ? " (linha " + std::to_string(e->line) + ")" : std::string()));
    }
    if (doc->intSubset || doc->extSubset) throw EFiscalError("XML inválido: declarações DOCTYPE não são aceitas");
    const xmlNode* raiz = xmlDocGetRootElement(doc.get());
    const xmlNode* nfeNo = nullptr;
    const xmlNode* prot = nullptr;
    if (Nome(raiz, "NFe")) {
        nfeNo = raiz;
    } else if (Nome(raiz, "nfeProc") || Nome(raiz, "procNFe")) {
        nfeNo = Filho(raiz, "NFe");
        prot = Filho(raiz, "protNFe");
    }
    const xmlNode* inf = Filho(nfeNo, "infNFe");
    if (!inf) throw EFiscalError("XML não é uma NF-e: grupo <infNFe> não encontrado");

    NFe nfe;
    LerInfNFe(inf, nfe);
    if (const xmlNode* s = Filho(nfeNo, "infNFeSupl")) {
        nfe.infNFeSupl.qrCode = Str(s, "qrCode");
        nfe.infNFeSupl.urlChave = Str(s, "urlChave");
    }
    if (const xmlNode* sig = Filho(nfeNo, "Signature")) {
        const xmlNode* si = Filho(sig, "SignedInfo");
        const xmlNode* ref = Filho(si, "Reference");
        nfe.signature.URI = Atributo(ref, "URI");
        nfe.signature.DigestValue = Str(ref, "DigestValue");
        nfe.signature.SignatureValue = Str(sig, "SignatureValue");
        nfe.signature.X509Certificate = Str(Filho(Filho(sig, "KeyInfo"), "X509Data"), "X509Certificate");
    }
    if (const xmlNode* ip = Filho(prot, "infProt")) {
        ProcNFe& p = nfe.procNFe;
        p.tpAmb = Amb(Int32(ip, "tpAmb", 2));
        p.verAplic = Str(ip, "verAplic");
        p.chNFe = Str(ip, "chNFe");
        p.dhRecbto = Dh(ip, "dhRecbto");
        p.nProt = Str(ip, "nProt");
        p.digVal = Str(ip, "digVal");
        p.cStat = Int32(ip, "cStat");
        p.xMotivo = Str(ip, "xMotivo");
        p.cMsg = Int32(ip, "cMsg");
        p.xMsg = Str(ip, "xMsg");
    }
    return nfe;
}

}  // namespace tkavlo::fiscal
