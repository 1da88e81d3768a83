/*
 * Classifies items for the IBS and CBS, computes their amounts and sums them for the document.
 * ClassificarParaNfce returns an accepted pair or a reason in recusa, and PreencherIbsCbs fills
 * nothing when there is a reason. TotalizarIbsCbs only reads the filled groups, so it must run
 * after the items are done. Amounts are integers in ten-thousandths, rounded to cents per item
 * before they are summed.
 */
#include "reforma/grupo_ibscbs.hpp"

#include "reforma/tabelas.hpp"

namespace tkavlo::fiscal::reforma {

namespace {

// a x b / divisor, half away from zero, in integers (a and b in ten-thousandths).
int64_t Dividir(__int128 produto, __int128 divisor) {
    // Integer division truncates, so half the divisor is added with the sign of the product:
    // 250/100 gives 3 and -250/100 gives -3. The divisor must be positive.
    return static_cast<int64_t>((produto + (produto >= 0 ? divisor / 2 : -divisor / 2)) / divisor);
}

void Preencher(TributoIbsCbs& t, Decimal4 base, Decimal4 aliquota, bool reduzir, Decimal4 reducao) {
    t = TributoIbsCbs();
    t.p = aliquota;
    // gRed only where the CST reduces the rate and there is a rate to reduce (UB26-20).
    t.gRed = reduzir && aliquota > Decimal4();
    Decimal4 aplicada = aliquota;
    if (t.gRed) {
        t.pRedAliq = reducao;
        t.pAliqEfet = aplicada = AliquotaEfetiva(aliquota, reducao);
    }
    t.v = AplicarAliquota(base, aplicada);
}

}  // namespace

ClassificacaoDoItem ClassificarParaNfce(const std::string& cst, const std::string& cClassTrib) {
    ClassificacaoDoItem r{cst, cClassTrib, {}};
    const ClassificacaoTributaria* k = BuscarClassificacao(cClassTrib);
    if (!k) {
        r.recusa = "classificação tributária do IBS/CBS " + cClassTrib + " inexistente";
        return r;
    }
    // An empty CST is filled in before the comparison, so it cannot fail it.
    if (r.cst.empty()) r.cst = k->cst;
    if (r.cst != k->cst) {
        r.recusa = "CST do IBS/CBS " + r.cst + " incompatível com a classificação tributária " + cClassTrib;
        return r;
    }
    if (!k->nfce) {
        r.recusa = "classificação tributária do IBS/CBS " + cClassTrib + " não permitida na NFC-e";
        return r;
    }
    const CstIbsCbs* c = BuscarCst(r.cst);
    // A CST missing from the table is refused too, and testing it first protects the reads through
    // c.
    const bool outrosGrupos = !c || c->gIBSCBSMono || c->gDif || c->gTransfCred || c->gCredPresIBSZFM ||
                              c->gAjusteCompet || c->redutorBC || k->tribRegular || k->credPresOper ||
                              k->monofasia || k->estornoCred;
    if (outrosGrupos)
        r.recusa = "classificação tributária do IBS/CBS " + cClassTrib + " exige grupos que este caixa não emite";
    return r;
}

Decimal4 BaseIbsCbs(const Det& d) {
    const Prod& p = d.prod;
    const Imposto& i = d.imposto;
    return p.vProd - p.vDesc + p.vFrete + p.vSeg + p.vOutro - i.PIS.v - i.COFINS.v - i.icms.vICMS - i.icms.vFCP;
}

Decimal4 AplicarAliquota(Decimal4 base, Decimal4 percentual) {
    // base x rate (both x 10^4) / 100 = the value x 10^10: in cents, divide by 10^8.
    const int64_t centavos = Dividir(static_cast<__int128>(base.Bruto()) * percentual.Bruto(), 100'000'000);
    return Decimal4::DeBruto(centavos * 100);
}

Decimal4 AliquotaEfetiva(Decimal4 aliquota, Decimal4 reducao) {
    // A reduction of 60 % leaves a factor of 400000, so a rate of 0.9 % (9000) becomes 3600, or
    // 0.36 %.
    const __int128 fator = 100 * Decimal4::Escala - reducao.Bruto();  // (100 - reduction) x 10^4
    return Decimal4::DeBruto(Dividir(static_cast<__int128>(aliquota.Bruto()) * fator, 100 * Decimal4::Escala));
}

bool PreencherIbsCbs(Det& det, CRT crt, const ClassificacaoDoItem& classificacao, const AliquotasIbsCbs& aliquotas) {
    IBSCBS& g = det.imposto.ibscbs;
    // Cleared before the checks, so a false return leaves no group from an earlier call.
    g = IBSCBS();
    if (crt != CRT::crtRegimeNormal || !classificacao.recusa.empty() || !aliquotas.Completas()) return false;
    const ClassificacaoTributaria* k = BuscarClassificacao(classificacao.cClassTrib);
    const CstIbsCbs* c = BuscarCst(classificacao.cst);
    if (!k || !c) return false;
    g.CST = classificacao.cst;
    g.cClassTrib = classificacao.cClassTrib;
    g.gIBSCBS = c->gIBSCBS;
    // A CST without the amounts group is complete with its two codes, so this is a success.
    if (!g.gIBSCBS) return true;
    g.vBC = BaseIbsCbs(det);
    // The rates can be dereferenced because Completas was checked above. State and municipal IBS
    // share one reduction.
    Preencher(g.gIBSUF, g.vBC, *aliquotas.ibsUF, c->gRed, k->pRedIBS);
    Preencher(g.gIBSMun, g.vBC, *aliquotas.ibsMun, c->gRed, k->pRedIBS);
    Preencher(g.gCBS, g.vBC, *aliquotas.cbs, c->gRed, k->pRedCBS);
    // Adds the two rounded parts, so the total agrees with them to the cent.
    g.vIBS = g.gIBSUF.v + g.gIBSMun.v;
    return true;
}

void TotalizarIbsCbs(NFe& nfe) {
    IBSCBSTot& t = nfe.total.ibscbsTot;
    // Starting from zero lets the totals be recomputed after items change.
    t = IBSCBSTot();
    for (const Det& d : nfe.det) {
        const IBSCBS& g = d.imposto.ibscbs;
        // An empty CST marks an item without a group. One item with a CST is enough to make the
        // total present, even if it carries no amounts.
        if (g.CST.empty()) continue;
        t.presente = true;
        if (!g.gIBSCBS) continue;
        t.gIBSCBS = true;
        t.vBCIBSCBS += g.vBC;
        t.vIBSUF += g.gIBSUF.v;
        t.vIBSMun += g.gIBSMun.v;
        t.vIBS += g.vIBS;
        t.vCBS += g.gCBS.v;
    }
}

}  // namespace tkavlo::fiscal::reforma
