// The NFC-e of the second layout (entered directly as NFCE rows, paid as NFCE_PAGAMENTOS
// rows) through the real road against sefaz-sim: what the authorised XML declares and what
// the authorisation books.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "checkout/NfceFalha.h"
#include "checkout/NfceIssue.h"
#include "data/DemoData.h"
#include "sale/FechamentoVenda.h"
#include "sale/LinhasPagamentoNfce.h"
#include "sale/SaleEntry.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QXmlStreamReader>

using namespace tkavlo;
using namespace tkavlo::checkout;
using tkavlo::test::NfceInstallation;

namespace {

const int kEmpresa = demo::kEmpresaSimples;
const QString kCpf = QStringLiteral("52998224725");
// This is 55 characters long, so the issued name can only match if it is cut: the test expects the
// first 28, "CAFE TORRADO E MOIDO EXTRA F".
const QString kDescricaoLonga = QStringLiteral("CAFE TORRADO E MOIDO EXTRA FORTE EMBALAGEM A VACUO 500G");

// Texts of the elements whose path ends with `caminho` ("det/prod/xProd"), in document order.
QStringList valores(const QByteArray &xml, const QString &caminho)
{
    // `pilha` holds the names of the elements open at this point, root first. The path is compared
    // with a slash in front, so "prod/xProd" cannot match inside a longer element name, and the
    // root alone matches nothing.
    QStringList achados, pilha;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            pilha << r.name().toString();
            if (pilha.join(QLatin1Char('/')).endsWith(QLatin1Char('/') + caminho)) {
                // A leaf: its text; a group: marks its presence.
                const QString texto = r.readElementText(QXmlStreamReader::IncludeChildElements);
                achados << texto;
                // readElementText() stops on the element's own end tag, and the next readNext()
                // moves past it, so the end branch below never sees it. Without this pop the name
                // would stay on the stack and spoil later paths.
                pilha.removeLast();
            }
        } else if (r.isEndElement()) {
            pilha.removeLast();
        }
    }
    // A path that does not occur gives an empty list, which is how the tests state that an element
    // must be absent.
    return achados;
}

// An NFC-e rung up by the sale-entry core of the second sale screen: the café with freight
// share 1,50 and PIS/COFINS, two soft drinks at 1,2345 with a long description (F10).
struct NfceDigitada {
    // `sessao` is declared before `venda` because members are built in declaration order and
    // `venda` is built from it.
    NfceInstallation &inst;
    Sessao sessao;
    SaleEntry venda{sessao, TipoDocumento::Nfce};

    explicit NfceDigitada(NfceInstallation &i) : inst(i)
    {
        sessao.db = inst.db();
        sessao.gerenciador = inst.gerenciador();
        sessao.caixa = 1;
        sessao.caixaValido = true;
        venda.inicia(kCpf);
        // The price has to change before the loop below, which asks for it as each item is added.
        // The document is expected to show 1.2350 for this product, and 2 x 1.235 gives the 2.47
        // counted in the total.
        sql::updateRows(inst.db(), "PRODUTOS", {{"VALOR_VENDA", 1.2345}}, {{"COD_PRODUTO", 6}});
        for (const auto &[barras, qtd] : {std::pair{"7891000000014", 1.0}, std::pair{"7891000000069", 2.0}}) {
            const VerificacaoProduto p = venda.verificaProduto({QString::fromLatin1(barras), {}});
            venda.adicionaItem(p.produto, qtd, *venda.precoDoProduto(p.produto));
        }
        venda.alteraDescricao(2, kDescricaoLonga);
        // What the sale screen writes for an imported order's freight and the product's PIS/COFINS.
        sql::updateRows(inst.db(), "NFCE_PRODUTOS",
                        {{"DESPESAS_ACESSORIAS", 1.5}, {"PIS_ST", 1}, {"PIS_VALOR_BASE", 18.9}, {"PIS_PERCENTUAL", 1.65},
                         {"PIS_VALOR_IMPOSTO", 0.31}, {"COFINS_ST", 1}, {"COFINS_VALOR_BASE", 18.9},
                         {"COFINS_PERCENTUAL", 7.6}, {"COFINS_VALOR_IMPOSTO", 1.44}},
                        {{"COD_NFCE", venda.numero()}, {"COD_GERENCIADOR", kEmpresa}, {"COD_ITEM", 1}});
        // Item 2 gets code 7 where item 1 has 1, so one document must carry both tax groups:
        // PISAliq with CST 01 and PISNT with CST 07, and the same for COFINS. The amounts of item
        // 1 follow from its base: 18.90 x 1.65% = 0.31 and 18.90 x 7.6% = 1.44.
        sql::updateRows(inst.db(), "NFCE_PRODUTOS", {{"PIS_ST", 7}, {"COFINS_ST", 7}},
                        {{"COD_NFCE", venda.numero()}, {"COD_GERENCIADOR", kEmpresa}, {"COD_ITEM", 2}});
    }
};

struct Emitida {
    NfceOutcome out;
    QByteArray xml;
};

// Closes the sale, attaches the payment rows and issues the document, then reads back the XML file
// the outcome names. The payments must be registered beforehand. It can be called again for the
// same sale, and a FalhaNfce passes through to the caller before any file is read.
Emitida emitir(NfceInstallation &inst, NfceDigitada &d, int tipoAtendimento, const QString &cliente)
{
    FechamentoVenda fechamento(d.venda);
    const double devido = fechamento.prepara();
    // The tests register payments through an object of their own; this one finds the same rows
    // again by company and sale number.
    LinhasPagamentoNfce pagamentos(inst.db(), kEmpresa, d.venda.numero());
    VendaFechada v = fechamento.fecha(pagamentos.resumo(devido), kCpf);
    v.linhasPagamento = pagamentos.linhas();
    v.tipoAtendimento = tipoAtendimento;
    v.cliente = cliente;
    NfceIssue issue(inst.db(), inst.gerenciador(), inst.local());
    Emitida e;
    e.out = issue.emitir(v);
    QFile f(e.out.arquivoXml);
    // If the file cannot be opened the test is marked as failed but goes on, with an empty `xml`.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << e.out.arquivoXml.toStdString();
    e.xml = f.readAll();
    return e;
}

double estoque(NfceInstallation &inst, int produto) { return inst.estoque(produto); }

int fluxos(NfceInstallation &inst, int numero)
{
    // The entry is tied to its sale only by this text, so sale 5 is found as "Venda Cupom Nº:5".
    // If the booking words it differently, the count is 0.
    return inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?", {QStringLiteral("Venda Cupom Nº:%1").arg(numero)});
}

void empresa(NfceInstallation &inst, const sql::Row &valores)
{
    sql::updateRows(inst.db(), "GERENCIADOR", valores, {{"COD_GERENCIADOR", kEmpresa}});
}

} // namespace

TEST(SegundoLeiaute, ODocumentoDeclaraAsLinhasDePagamentoEAsDiferencasDoLeiaute)
{
    struct Caso {
        const char *nome;
        int tipoAtendimento;
        int finalizaEstoque;
        bool cpfSemAutorizados;
        QStringList tpIntegra, cAut;
        QStringList autXML;
        bool baixa;
    };
    // The first case books stock and cash flow and expects tpIntegra 2; the second books neither
    // and expects 1. The three tpIntegra values against five payments mean that only three of them
    // carry a card group.
    const Caso casos[] = {
        {"sem PIN pad, estoque pela empresa", 2, 3, false, {"2", "2", "2"}, {"AUT123"}, {"11222333000181"}, true},
        {"console de cartões, sem estoque, CPF sem autorizados", 1, 1, true, {"1", "1", "1"}, {"AUT123"}, {}, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        NfceInstallation inst("100");
        empresa(inst, {{"TIPO_CUPOM", 3}, {"FINALIZA_ESTOQUE", c.finalizaEstoque}});
        // The setting is written with punctuation while the sale carries the bare digits of
        // `kCpf`, so the two must be recognised as the same CPF for autXML to be left out.
        if (c.cpfSemAutorizados)
            IniFile(inst.home() + "/travek.ini").writeString("NFCE", "CPF_SEM_AUTORIZADOS", "529.982.247-25");
        NfceDigitada d(inst);
        LinhasPagamentoNfce p(inst.db(), kEmpresa, d.venda.numero());
        p.registraDinheiro(10);
        p.registraEscolha(formapagamento::kCredito, {"03 - Cartão Crédito", "01 - Visa", "01027058000191"}, 5, "AUT123");
        // The empty authorisation code must produce no cAut at all, which is why `cAut` lists only
        // AUT123 beside two cards.
        p.registraEscolha(formapagamento::kDebito, {"04 - Cartão Débito", "06 - Elo", "01027058000191"}, 4, QString());
        p.registraEscolha(formapagamento::kPix, {"17 - PIX", "", ""}, 10, QString());
        p.registraEscolha(formapagamento::kPix, {"05 - PIX", "", ""}, 3, QString());  // a second box entry
        // Read after the items and payments are entered, so the difference measured later comes
        // from closing and issuing alone.
        const double estoque1 = estoque(inst, 1), estoque6 = estoque(inst, 6);

        const Emitida e = emitir(inst, d, c.tipoAtendimento, "JOAO DA SILVA");
        ASSERT_TRUE(e.out.autorizada);
        EXPECT_EQ(e.out.codNfce, d.venda.numero());  // the number the sale screen drew

        // 18,90 + 2 x 1,235 (2,47) + 1,50 of expenses = 22,87; paid 32,00.
        struct Linha {
            const char *caminho;
            QStringList esperado;
        };
        // Each list holds every occurrence in document order. A list shorter than tPag means some
        // payments lack that element: five payments have only four indPag and one xPag. The fourth
        // payment, 10.00, is declared as 99 and the fifth, 3.00, as 17. The change is 32.00 -
        // 22.87 = 9.13.
        const Linha tabela[] = {
            {"ide/verProc", {"2018.10.0.8"}},
            {"ide/indPres", {"1"}},
            {"det/prod/xProd", {"NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", kDescricaoLonga.left(28)}},
            {"det/prod/vUnCom", {"18.9000000000", "1.2350000000"}},
            {"det/prod/vOutro", {"1.50"}},
            {"det/imposto/PIS/PISAliq/CST", {"01"}},
            {"det/imposto/PIS/PISAliq/pPIS", {"1.6500"}},
            {"det/imposto/PIS/PISAliq/vPIS", {"0.31"}},
            {"det/imposto/PIS/PISNT/CST", {"07"}},
            {"det/imposto/COFINS/COFINSAliq/vCOFINS", {"1.44"}},
            {"det/imposto/COFINS/COFINSNT/CST", {"07"}},
            {"total/ICMSTot/vOutro", {"1.50"}},
            {"total/ICMSTot/vPIS", {"0.31"}},
            {"total/ICMSTot/vCOFINS", {"1.44"}},
            {"total/ICMSTot/vNF", {"22.87"}},
            {"pag/detPag/tPag", {"01", "03", "04", "99", "17"}},
            {"pag/detPag/indPag", {"0", "1", "0", "0"}},  // only the credit card is paid later
            {"pag/detPag/vPag", {"10.00", "5.00", "4.00", "10.00", "3.00"}},
            {"pag/detPag/xPag", {"PIX"}},
            {"pag/detPag/card/tpIntegra", c.tpIntegra},
            {"pag/detPag/card/tBand", {"01", "06"}},
            {"pag/detPag/card/cAut", c.cAut},
            {"pag/vTroco", {"9.13"}},
            {"dest/CPF", {kCpf}},
            {"autXML/CNPJ", c.autXML},
            {"infAdic/infCpl", {"Cliente: JOAO DA SILVA - Obrigado pela preferencia!"}},  // the engine writes texts without accents
        };
        for (const Linha &l : tabela) {
            const QStringList achados = valores(e.xml, QString::fromLatin1(l.caminho));
            // Whole lists are compared, so an extra, missing or reordered element fails as well as
            // a wrong value.
            EXPECT_EQ(achados, l.esperado) << l.caminho << ": " << achados.join(" | ").toStdString();
        }

        EXPECT_NEAR(estoque(inst, 1), estoque1 - (c.baixa ? 1 : 0), 1e-4);
        EXPECT_NEAR(estoque(inst, 6), estoque6 - (c.baixa ? 2 : 0), 1e-4);
        EXPECT_EQ(fluxos(inst, d.venda.numero()), c.baixa ? 1 : 0);
        // Holds in both cases: the document counts as authorised even when nothing was booked for
        // it.
        EXPECT_EQ(inst.contar("select count(*) from NFCE where STATUS = 1 and COD_GERENCIADOR = ?", {kEmpresa}), 1);
    }
}

TEST(SegundoLeiaute, ANfceDigitadaGuardaSeuNumeroAoSerEnviadaDeNovo)
{
    NfceInstallation inst("rejeicao:225:Rejeicao: Falha no Schema XML da NFe");
    empresa(inst, {{"TIPO_CUPOM", 3}});
    NfceDigitada d(inst);
    LinhasPagamentoNfce(inst.db(), kEmpresa, d.venda.numero()).registraDinheiro(30);
    // Queries again at each call, so every check sees the row as it stands then.
    const auto linha = [&] {
        return sql::select(inst.db(), "select * from NFCE where COD_NFCE = ? and COD_GERENCIADOR = ?",
                           {d.venda.numero(), kEmpresa}).value(0);
    };

    // Rejected: the verdict is recorded, nothing is booked, the number stays the sale's.
    EXPECT_THROW(emitir(inst, d, 0, QString()), FalhaNfce);
    EXPECT_EQ(linha().value("CSTAT").toInt(), 225);
    EXPECT_EQ(linha().value("STATUS").toInt(), 0);
    // Kept to show below that the retry changes the key although the number stays.
    const QString chaveRejeitada = linha().value("NOTA_FISCAL_CHAVE").toString();

    // The next "Finalizar" sends a new document under the same number.
    inst.sim().definirCenario("100");
    const Emitida e = emitir(inst, d, 0, QString());
    EXPECT_TRUE(e.out.autorizada);
    EXPECT_EQ(e.out.codNfce, d.venda.numero());
    EXPECT_NE(e.out.chave, chaveRejeitada);
    EXPECT_EQ(linha().value("CSTAT").toInt(), 100);
    EXPECT_EQ(linha().value("STATUS").toInt(), 1);
    // The retry must reuse the rejected row, not add a second one.
    EXPECT_EQ(inst.contar("select count(*) from NFCE where COD_GERENCIADOR = ?", {kEmpresa}), 1);

    // Once authorised, it is never sent again.
    try {
        emitir(inst, d, 0, QString());
        ADD_FAILURE() << "uma NFC-e autorizada foi finalizada de novo";
    } catch (const FalhaNfce &f) {
        // Caught by hand because the kind of failure matters here, and EXPECT_THROW would check
        // only its type.
        EXPECT_EQ(f.classe, FalhaNfce::Classe::VendaEncerrada);
    }
    // One request for the rejection and one for the authorisation: the third attempt must be
    // refused before anything is sent.
    EXPECT_EQ(inst.sim().requisicoes("enviNFe"), 2);
}
