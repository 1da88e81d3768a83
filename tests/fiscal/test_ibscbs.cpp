// IBS/CBS of the regime normal: classification, rates by year, the item group and IBSCBSTot.
#include <gtest/gtest.h>

#include "exemplo_nfce.hpp"
#include "model/nota_fiscal.hpp"
#include "reforma/grupo_ibscbs.hpp"

using namespace tkavlo::fiscal;
using namespace tkavlo::fiscal::reforma;

namespace {

// Reads the amount from text, so expected values do not pass through a double. The result is
// dereferenced unchecked: pass only text that Ler accepts.
Decimal4 D(const char* texto) { return *Decimal4::Ler(texto); }

struct Item {
    const char* cClassTrib;
    const char* vProd;
    const char* vDesc;  // the sale's discount, spread over the items
    const char* vICMS;
};

// One document, four items: standard (000001), reduced by 60 % (200034), without the group
// (410999), and a small standard one whose values fall on the half cent.
const Item kItens[] = {{"000001", "100.00", "10.00", "16.20"},
                       {"200034", "50.00", "5.00", "0.00"},
                       {"410999", "20.00", "0.00", "0.00"},
                       {"000001", "5.00", "0.00", "0.00"}};

// Builds the document in the order the calculation needs: value, discount and ICMS are set before
// PreencherIbsCbs, which takes its base from them, and the totals come after the last item. The
// CST is passed empty, so it follows from the class.
NFe Documento(int ano, const AliquotasIbsCbs& configuradas, CRT crt = CRT::crtRegimeNormal) {
    NFe n;
    const AliquotasIbsCbs aliquotas = AliquotasDoAno(ano, configuradas);
    for (const Item& i : kItens) {
        Det d;
        d.prod.vProd = D(i.vProd);
        d.prod.vDesc = D(i.vDesc);
        d.imposto.icms.vICMS = D(i.vICMS);
        PreencherIbsCbs(d, crt, ClassificarParaNfce("", i.cClassTrib), aliquotas);
        n.det.push_back(d);
    }
    TotalizarIbsCbs(n);
    return n;
}

// Amounts as text, for D. Null pointers mark an item without the tax group and must not reach D.
struct Esperado {
    const char *vBC, *vIBSUF, *vIBSMun, *vIBS, *vCBS;
};

struct CasoDoAno {
    int ano;
    // Stays empty for 2026, whose CBS rate is published; 2027 has none published, so its case must
    // supply one.
    std::optional<Decimal4> cbsConfigurada;
    Esperado itens[4];  // vBC empty: no gIBSCBS
    Esperado total;
};

}  // namespace

// The IBS of an item is the sum of its two rounded parts, not a rounding of the joint rate. In
// 2027 the first item gives 73.80 x 0.05 % = 0.0369, so 0.04 twice and vIBS 0.08, where 0.1 % in
// one step would give 0.07. The totals in turn add up the rounded item values: CBS 0.66 + 0.16 +
// 0.05 = 0.87.
TEST(IbsCbs, ValoresPorItemETotaisComDescontoPorAnoDeEmissao) {
    const CasoDoAno casos[] = {
        // 2026: IBS UF 0,1 %, IBS municipal 0 %, CBS 0,9 %. Base = net value - ICMS (UB16-10);
        // 73,80 x 0,1 % = 0,0738; the reduced item at 0,04 % and 0,36 %; 5,00 x 0,1 % = 0,005 half up.
        {2026, std::nullopt,
         {{"73.80", "0.07", "0.00", "0.07", "0.66"},
          {"45.00", "0.02", "0.00", "0.02", "0.16"},
          {nullptr, nullptr, nullptr, nullptr, nullptr},
          {"5.00", "0.01", "0.00", "0.01", "0.05"}},
         {"123.80", "0.10", "0.00", "0.10", "0.87"}},
        // 2027: IBS UF and municipal 0,05 % each, the CBS from the setting.
        {2027, D("0.9"),
         {{"73.80", "0.04", "0.04", "0.08", "0.66"},
          {"45.00", "0.01", "0.01", "0.02", "0.16"},
          {nullptr, nullptr, nullptr, nullptr, nullptr},
          {"5.00", "0.00", "0.00", "0.00", "0.05"}},
         {"123.80", "0.05", "0.05", "0.10", "0.87"}},
    };
    for (const CasoDoAno& c : casos) {
        SCOPED_TRACE(c.ano);
        AliquotasIbsCbs configuradas;
        configuradas.cbs = c.cbsConfigurada;
        const NFe n = Documento(c.ano, configuradas);
        for (std::size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i + 1);
            const IBSCBS& g = n.det[i].imposto.ibscbs;
            ASSERT_FALSE(g.CST.empty()) << "every item of the regime normal carries IBSCBS";
            EXPECT_EQ(g.cClassTrib, kItens[i].cClassTrib);
            const Esperado& e = c.itens[i];
            // Has to be an ASSERT: if the group were present where none is expected, or the
            // reverse, the comparisons below would mean nothing. Item 410999 keeps its CST and
            // class but ends here.
            ASSERT_EQ(g.gIBSCBS, e.vBC != nullptr);
            if (!e.vBC) continue;
            EXPECT_EQ(g.vBC, D(e.vBC));
            EXPECT_EQ(g.gIBSUF.v, D(e.vIBSUF));
            EXPECT_EQ(g.gIBSMun.v, D(e.vIBSMun));
            EXPECT_EQ(g.vIBS, D(e.vIBS));
            EXPECT_EQ(g.gCBS.v, D(e.vCBS));
        }
        const IBSCBSTot& t = n.total.ibscbsTot;
        ASSERT_TRUE(t.presente);
        EXPECT_EQ(t.vBCIBSCBS, D(c.total.vBC));
        EXPECT_EQ(t.vIBSUF, D(c.total.vIBSUF));
        EXPECT_EQ(t.vIBSMun, D(c.total.vIBSMun));
        EXPECT_EQ(t.vIBS, D(c.total.vIBS));
        EXPECT_EQ(t.vCBS, D(c.total.vCBS));
    }
}

TEST(IbsCbs, ReducaoDeAliquotaSoOndeHaAliquotaAReduzir) {
    AliquotasIbsCbs cbs2027;
    cbs2027.cbs = D("0.9");
    // Copied, not bound to a reference, because the document is a temporary that is gone after
    // this statement. Index 1 is the 200034 item, reduced by 60 %: 0.1 x 0.4 = 0.04 for the
    // state's IBS and 0.9 x 0.4 = 0.36 for the CBS.
    const IBSCBS r2026 = Documento(2026, {}).det[1].imposto.ibscbs;
    EXPECT_TRUE(r2026.gIBSUF.gRed);
    EXPECT_EQ(r2026.gIBSUF.pRedAliq, D("60"));
    EXPECT_EQ(r2026.gIBSUF.pAliqEfet, D("0.04"));
    EXPECT_FALSE(r2026.gIBSMun.gRed) << "a rate of 0 % has nothing to reduce";
    EXPECT_EQ(r2026.gCBS.pAliqEfet, D("0.36"));
    const IBSCBS r2027 = Documento(2027, cbs2027).det[1].imposto.ibscbs;
    EXPECT_TRUE(r2027.gIBSMun.gRed);
    EXPECT_EQ(r2027.gIBSMun.pAliqEfet, D("0.02"));
    EXPECT_FALSE(Documento(2026, {}).det[0].imposto.ibscbs.gIBSUF.gRed) << "CST 000 reduces nothing";
    EXPECT_EQ(AliquotaEfetiva(D("10"), D("40")), D("6")) << "the NT's example without the government reducer";
    EXPECT_EQ(AliquotaEfetiva(D("0.9"), D("33.33")), D("0.6")) << "0,60003 to four places";
}

// The group is all or nothing: in 2027 the IBS rates are known, yet without a CBS rate no item
// gets even a CST and the total stays absent. The regime has the same effect, as the 2026 cases
// have every rate and still get no group.
TEST(IbsCbs, SemAliquotaPublicadaOuForaDoRegimeNormalNaoHaGrupo) {
    const struct {
        const char* caso;
        int ano;
        CRT crt;
    } casos[] = {{"CBS of 2027 not published nor set", 2027, CRT::crtRegimeNormal},
                 {"no rate after 2028", 2029, CRT::crtRegimeNormal},
                 {"Simples Nacional", 2026, CRT::crtSimplesNacional},
                 {"excess of sub-limit", 2026, CRT::crtSimplesExcessoReceita},
                 {"MEI", 2026, CRT::crtMEI}};
    for (const auto& c : casos) {
        const NFe n = Documento(c.ano, {}, c.crt);
        for (const Det& d : n.det) EXPECT_TRUE(d.imposto.ibscbs.CST.empty()) << c.caso;
        EXPECT_FALSE(n.total.ibscbsTot.presente) << c.caso;
    }
    const AliquotasIbsCbs p2027 = AliquotasPublicadas(2027);
    EXPECT_EQ(p2027.ibsUF, D("0.05"));
    EXPECT_EQ(p2027.ibsMun, D("0.05"));
    EXPECT_FALSE(p2027.cbs) << "never invented";
    AliquotasIbsCbs outra;
    // The setting fills gaps and nothing more: it supplies the CBS of 2027, but this 9 loses to
    // the published 0.1 of 2026.
    outra.ibsUF = D("9");
    EXPECT_EQ(AliquotasDoAno(2026, outra).ibsUF, D("0.1")) << "a setting never overrides a published rate";
}

// An empty recusa means accepted; otherwise it holds the reason, compared here word for word. The
// CST may be left out, but one that is given must agree with the class.
TEST(IbsCbs, ClassificacaoAceitaSoSeExisteEPermitidaNaNfce) {
    const struct {
        const char *cst, *cClassTrib, *recusa;
    } casos[] = {
        {"", "000001", ""},
        {"000", "000001", ""},
        {"200", "200034", ""},
        {"410", "410999", ""},
        {"", "999999", "classificação tributária do IBS/CBS 999999 inexistente"},
        {"", "000002", "classificação tributária do IBS/CBS 000002 não permitida na NFC-e"},
        {"200", "000001", "CST do IBS/CBS 200 incompatível com a classificação tributária 000001"},
        {"", "620001", "classificação tributária do IBS/CBS 620001 exige grupos que este caixa não emite"},
    };
    for (const auto& c : casos) {
        const ClassificacaoDoItem k = ClassificarParaNfce(c.cst, c.cClassTrib);
        EXPECT_EQ(k.recusa, c.recusa) << c.cst << "/" << c.cClassTrib;
        if (k.recusa.empty()) {
            // The CST is the first three digits of the class, so 200034 gives 200 whether or not
            // it was passed in.
            EXPECT_EQ(k.cst, std::string(c.cClassTrib).substr(0, 3));
        }
    }
}

// The groups in the layout's places and forms: IBSCBS after COFINS, gRed inside the tax group,
// IBSCBSTot after ICMSTot with gIBS and gCBS.
TEST(IbsCbs, EscritaDosGruposNoLeiaute) {
    Configuracoes cfg;
    NotaFiscal nf(cfg);
    // The regime must be the normal one here, since PreencherIbsCbs adds no group under Simples
    // Nacional, the default of the fixture.
    teste::PreencherNfceRica(nf.NFe, CRT::crtRegimeNormal);
    // The year is passed directly, so the 2026 rates apply although the sample sale is dated 2023.
    const AliquotasIbsCbs a = AliquotasDoAno(2026, {});
    PreencherIbsCbs(nf.NFe.det[0], CRT::crtRegimeNormal, ClassificarParaNfce("", "200034"), a);
    PreencherIbsCbs(nf.NFe.det[1], CRT::crtRegimeNormal, ClassificarParaNfce("", "410999"), a);
    PreencherIbsCbs(nf.NFe.det[2], CRT::crtRegimeNormal, ClassificarParaNfce("", "000001"), a);
    // Needed before GerarXML, as IBSCBSTot is built from the groups just filled in.
    TotalizarIbsCbs(nf.NFe);
    const std::string xml = nf.GerarXML();
    // The searched pieces stop at the opening tag of an amount, so this test fixes order and
    // nesting, while the amounts are covered by the tests above.
    EXPECT_NE(xml.find("</COFINS><IBSCBS><CST>200</CST><cClassTrib>200034</cClassTrib><gIBSCBS><vBC>"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.0400</pAliqEfet>"
                       "</gRed><vIBSUF>"),
              std::string::npos);
    // A municipal rate of 0 % is still written out, with a zero value and no gRed.
    EXPECT_NE(xml.find("<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>"), std::string::npos);
    // The closing tag right after cClassTrib proves that no gIBSCBS was written for this class.
    EXPECT_NE(xml.find("<IBSCBS><CST>410</CST><cClassTrib>410999</cClassTrib></IBSCBS>"), std::string::npos);
    EXPECT_NE(xml.find("</ICMSTot><IBSCBSTot><vBCIBSCBS>"), std::string::npos);
    EXPECT_NE(xml.find("<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>"), std::string::npos);
    EXPECT_TRUE(nf.Alertas.empty()) << nf.Alertas;
}
