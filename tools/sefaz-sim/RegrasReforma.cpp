/*
 * Recomputes the IBS and CBS figures of a document and answers with the first one that disagrees.
 * Each item goes through table lookups and then one shared routine run for the state, municipal
 * and federal parts; accepted items are added up, and the sums are finally compared with the
 * totals group. Amounts stay in fixed-point decimals throughout. Only an item's tax values have a
 * tolerance; rates, the item's vIBS and the totals must match exactly.
 */
#include "RegrasReforma.h"

#include <cstdlib>
#include <vector>

#include "fiscal/exchange/Soap.h"
#include "reforma/aliquotas.hpp"
#include "reforma/grupo_ibscbs.hpp"
#include "reforma/tabelas.hpp"

namespace sefazsim {

using tkavlo::fiscal::Decimal4;
using tkavlo::fiscal::exchange::XmlLido;
namespace reforma = tkavlo::fiscal::reforma;

namespace {

// A value that cannot be read counts as zero, so it passes wherever zero is expected.
Decimal4 valor(xmlNodePtr pai, const char* tag) {
    return Decimal4::Ler(XmlLido::texto(pai, tag)).value_or(Decimal4());
}

// |informado - base x aliquota / 100| <= 0,01, exact in integers.
bool dentroDaTolerancia(Decimal4 informado, Decimal4 base, Decimal4 aliquota) {
    // The raw values carry four decimals each. A base of 1,000,000,000.00 at 100% already gives
    // 10^19, beyond 64 bits, hence the wider type.
    const __int128 exato = static_cast<__int128>(base.Bruto()) * aliquota.Bruto();  // value x 10^10
    __int128 diferenca = static_cast<__int128>(informado.Bruto()) * 1'000'000 - exato;
    if (diferenca < 0) diferenca = -diferenca;
    // One centavo on the 10^10 scale is 10^8. For base 100.00 and rate 0.9 the exact value is 9 x
    // 10^9: 0.91 differs by exactly 10^8 and passes, 0.92 does not.
    return diferenca <= static_cast<__int128>(100) * 1'000'000;
}

// Tag names, rejection codes and wording for one tax, so that a single routine serves all three.
// The instances are filled by position and the six codes share one type, so a swapped pair would
// compile and answer with the wrong code.
struct CodigosDoTributo {
    const char* grupo;
    const char* aliquota;
    const char* valor;
    int aliquotaInvalida, redIndevida, redFaltando, redPercentual, redEfetiva, valorDiferente;
    const char* nome;
};

const CodigosDoTributo kIbsUF{"gIBSUF", "pIBSUF", "vIBSUF", 1026, 1032, 1033, 1034, 1035, 1041, "do IBS da UF"};
const CodigosDoTributo kIbsMun{"gIBSMun", "pIBSMun", "vIBSMun", 1036, 1007, 1074, 1046, 1047, 1052, "do IBS do Municipio"};
const CodigosDoTributo kCbs{"gCBS", "pCBS", "vCBS", 1037, 1028, 1079, 1063, 1064, 1069, "da CBS"};

// Tests run from rate to reduction to value, each relying on the ones before. Without a published
// rate only the first comparison is skipped; the document's own rate then feeds the rest.
std::optional<Rejeicao> verificarTributo(xmlNodePtr gIBSCBS, const CodigosDoTributo& c, std::optional<Decimal4> vigente,
                                         const reforma::CstIbsCbs& cst, Decimal4 reducao, Decimal4 base,
                                         const std::string& item) {
    xmlNodePtr g = XmlLido::filho(gIBSCBS, c.grupo);
    const Decimal4 p = valor(g, c.aliquota);
    if (vigente && p != *vigente) return Rejeicao{c.aliquotaInvalida, std::string("Rejeicao: Aliquota ") + c.nome + " invalida" + item};
    xmlNodePtr red = XmlLido::filho(g, "gRed");
    if (red && !cst.gRed)
        return Rejeicao{c.redIndevida, std::string("Rejeicao: CST do IBS/CBS informado nao permite informacao de reducao de aliquota ") + c.nome + item};
    // A zero rate leaves nothing to reduce, so the group is demanded only for a rate above zero.
    if (!red && cst.gRed && p > Decimal4())
        return Rejeicao{c.redFaltando, std::string("Rejeicao: Nao informado o grupo de reducao de aliquota ") + c.nome + item};
    // The rate the value is checked against: the nominal one, or the effective one once it has
    // been matched with the reduction from the classification table.
    Decimal4 aplicada = p;
    if (red) {
        if (valor(red, "pRedAliq") != reducao)
            return Rejeicao{c.redPercentual, std::string("Rejeicao: Percentual de reducao de aliquota ") + c.nome + " nao e valido para este cClassTrib" + item};
        aplicada = valor(red, "pAliqEfet");
        if (aplicada != reforma::AliquotaEfetiva(p, reducao))
            return Rejeicao{c.redEfetiva, std::string("Rejeicao: Valor da Aliquota Efetiva ") + c.nome + " calculado incorretamente" + item};
    }
    if (!dentroDaTolerancia(valor(g, c.valor), base, aplicada))
        return Rejeicao{c.valorDiferente, std::string("Rejeicao: Valor ") + c.nome + " difere do calculado" + item};
    return std::nullopt;
}

// Both lookups must succeed before anything else, as the later tests read the table entries
// through these pointers.
std::optional<Rejeicao> verificarItem(xmlNodePtr det, xmlNodePtr ibscbs, const reforma::AliquotasIbsCbs& vigentes) {
    const std::string item = " [nItem: " + XmlLido::atributo(det, "nItem") + "]";
    const reforma::CstIbsCbs* cst = reforma::BuscarCst(XmlLido::texto(ibscbs, "CST"));
    if (!cst) return Rejeicao{1020, "Rejeicao: CST do IBS/CBS informado inexistente" + item};
    const reforma::ClassificacaoTributaria* k = reforma::BuscarClassificacao(XmlLido::texto(ibscbs, "cClassTrib"));
    if (!k) return Rejeicao{1023, "Rejeicao: Classificacao Tributaria do IBS/CBS informada inexistente" + item};
    // Both codes exist, but the classification belongs to another CST.
    if (k->cst != cst->cst)
        return Rejeicao{1024, "Rejeicao: Classificacao Tributaria do IBS e da CBS incompativel com o CST informado" + item};
    if (!k->nfce) return Rejeicao{1025, "Rejeicao: cClassTrib do IBS/CBS nao permitido neste modelo de DFe" + item};
    xmlNodePtr g = XmlLido::filho(ibscbs, "gIBSCBS");
    if (g && !cst->gIBSCBS) return Rejeicao{1021, "Rejeicao: Grupo IBS/CBS informado indevidamente" + item};
    if (!g && cst->gIBSCBS) return Rejeicao{1022, "Rejeicao: Grupo IBS/CBS nao informado" + item};
    // This CST carries no group, so there are no figures to check.
    if (!g) return std::nullopt;
    const Decimal4 base = valor(g, "vBC");
    // The state and municipal parts share the IBS reduction; the CBS has its own.
    if (auto r = verificarTributo(g, kIbsUF, vigentes.ibsUF, *cst, k->pRedIBS, base, item)) return r;
    if (auto r = verificarTributo(g, kIbsMun, vigentes.ibsMun, *cst, k->pRedIBS, base, item)) return r;
    // Compared with the two parts as informed, not as recomputed, so a centavo tolerated in a part
    // must also appear here.
    if (valor(g, "vIBS") != valor(XmlLido::filho(g, "gIBSUF"), "vIBSUF") + valor(XmlLido::filho(g, "gIBSMun"), "vIBSMun"))
        return Rejeicao{1150, "Rejeicao: Valor do IBS do Item (vIBS) difere do calculado" + item};
    return verificarTributo(g, kCbs, vigentes.cbs, *cst, k->pRedCBS, base, item);
}

}  // namespace

std::optional<Rejeicao> verificarReforma(xmlNodePtr inf) {
    // The year decides the rates: "2026-03-15T..." gives 2026.
    const int ano = std::atoi(XmlLido::texto(XmlLido::filho(inf, "ide"), "dhEmi").substr(0, 4).c_str());
    const reforma::AliquotasIbsCbs vigentes = reforma::AliquotasPublicadas(ano);
    bool algumItem = false;
    Decimal4 vBC, vIBSUF, vIBSMun, vIBS, vCBS;
    for (xmlNodePtr det : XmlLido::filhos(inf, "det")) {
        xmlNodePtr ibscbs = XmlLido::filho(XmlLido::filho(det, "imposto"), "IBSCBS");
        if (!ibscbs) continue;
        // Set by the outer group even when it has no gIBSCBS inside, so such a document still
        // needs its totals group, with zero sums.
        algumItem = true;
        if (auto r = verificarItem(det, ibscbs, vigentes)) return r;
        if (xmlNodePtr g = XmlLido::filho(ibscbs, "gIBSCBS")) {
            // Sums the values the items state: one accepted at 0.91 where 0.90 was computed enters
            // the total as 0.91.
            vBC += valor(g, "vBC");
            vIBSUF += valor(XmlLido::filho(g, "gIBSUF"), "vIBSUF");
            vIBSMun += valor(XmlLido::filho(g, "gIBSMun"), "vIBSMun");
            vIBS += valor(g, "vIBS");
            vCBS += valor(XmlLido::filho(g, "gCBS"), "vCBS");
        }
    }
    xmlNodePtr tot = XmlLido::filho(XmlLido::filho(inf, "total"), "IBSCBSTot");
    if (tot && !algumItem) return Rejeicao{1118, "Rejeicao: Total de IBS e CBS informado indevidamente"};
    if (!tot && algumItem) return Rejeicao{1119, "Rejeicao: Total de IBS e CBS nao informado"};
    // Neither items nor totals carry the tax, so nothing is left to compare.
    if (!tot) return std::nullopt;
    if (valor(tot, "vBCIBSCBS") != vBC) return Rejeicao{1076, "Rejeicao: Total da BC do IBS e da CBS difere da soma dos itens"};
    xmlNodePtr gIBS = XmlLido::filho(tot, "gIBS");
    xmlNodePtr gCBS = XmlLido::filho(tot, "gCBS");
    // Items carry no deferral, refund or presumed credit: their totals are zero.
    struct Soma {
        // One row per total: where it is found, the sum it must equal, and the rejection if it
        // does not. An empty `esperado` means zero.
        xmlNodePtr grupo;
        const char* tag;
        Decimal4 esperado;
        int cStat;
        const char* motivo;
    };
    const std::vector<Soma> somas{
        {XmlLido::filho(gIBS, "gIBSUF"), "vDif", {}, 1077, "Total de Diferimento do IBS UF difere da soma dos itens"},
        {XmlLido::filho(gIBS, "gIBSUF"), "vDevTrib", {}, 1078, "Total Devolvido do IBS UF difere da soma dos itens"},
        {XmlLido::filho(gIBS, "gIBSUF"), "vIBSUF", vIBSUF, 1080, "Total de IBS UF difere da soma dos itens"},
        {XmlLido::filho(gIBS, "gIBSMun"), "vDif", {}, 1081, "Total de Diferimento do IBS Municipal difere da soma dos itens"},
        {XmlLido::filho(gIBS, "gIBSMun"), "vDevTrib", {}, 1082, "Total Devolvido do IBS Municipal difere da soma dos itens"},
        {XmlLido::filho(gIBS, "gIBSMun"), "vIBSMun", vIBSMun, 1084, "Total de IBS Municipal difere da soma dos itens"},
        {gIBS, "vIBS", vIBS, 1085, "Total do IBS difere da soma do vIBS dos itens"},
        {gIBS, "vCredPres", {}, 1086, "Total de Credito Presumido do IBS UF difere da soma dos itens"},
        {gCBS, "vDif", {}, 1088, "Total de Diferimento da CBS difere da soma dos itens"},
        {gCBS, "vDevTrib", {}, 1089, "Total Devolvido da CBS difere da soma dos itens"},
        {gCBS, "vCBS", vCBS, 1091, "Total de CBS difere da soma dos itens"},
        {gCBS, "vCredPres", {}, 1087, "Total de Credito Presumido da CBS difere da soma dos itens"},
    };
    // The order of the rows, not of the codes, decides which rejection is given when several
    // totals are wrong.
    for (const Soma& s : somas)
        if (valor(s.grupo, s.tag) != s.esperado) return Rejeicao{s.cStat, std::string("Rejeicao: ") + s.motivo};
    return std::nullopt;
}

}  // namespace sefazsim
