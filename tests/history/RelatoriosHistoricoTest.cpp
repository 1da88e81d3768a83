// The history's prints as a reader sees them: the PDF text of the listings and reprints.
#include "history/RelatoriosHistorico.h"

#include "PrintTestKit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tkavlo;
using namespace tkavlo::history;

namespace {

const QDateTime kSabado(QDate(2024, 6, 15), QTime(10, 30, 5));  // a Saturday
// The reports take the current time from this clock, so the issue date 15/06/2024, the time
// 10:30:05 and the weekday "Sábado" are the same on every run.
const reports::Clock kRelogio = [] { return kSabado; };

// CNPJ and CEP are given as bare digits, while the expected texts have them punctuated, as in
// 11.222.333/0001-81 and 90020-000, so the formatting is tested too. Only the complement varies,
// because it changes the address line.
sql::Row empresa(const QString &complemento)
{
    return {{"RAZAO_SOCIAL", "LOJA EXEMPLO LTDA"}, {"FANTASIA", "LOJA EXEMPLO"}, {"ENDERECO", "RUA DOS ANDRADAS"},
            {"NUMERO", "100"}, {"COMPLEMENTO", complemento}, {"BAIRRO", "CENTRO"}, {"CIDADE", "PORTO ALEGRE"},
            {"UF", "RS"}, {"CEP", "90020000"}, {"CNPJ", "11222333000181"}, {"INSCRICAO_ESTADUAL", "0960000010"},
            {"FONE1", "5133334444"}};
}

// The report's text as pdftotext reads it from the PDF it writes.
QString textoPdf(const reports::Report &r)
{
    // The folder is removed when the function returns, which is after the text has been read.
    QTemporaryDir dir;
    const QString arquivo = dir.filePath("r.pdf");
    r.exportPdf(arquivo);
    return test::pdfText(arquivo);
}

TEST(RelatoriosHistorico, ListingsPrintPeriodTotalsAndTheirRows)
{
    const QDate ini(2024, 3, 1), fim(2024, 3, 31);
    const QString chave = "43240311222333000181650010000000071000000079";
    // One listing and the texts its PDF must contain. Only their presence is checked, not their
    // order or position.
    struct Caso {
        const char *nome;
        reports::Report relatorio;
        QStringList textos;
    };
    // The NFC-e total is 1234.50 + 10.25 = 1244.75. Counting document 8 would give 1255.00 and
    // counting document 9 would give 1249.75, so either mistake shows. Documents 8 and 10 share
    // status 0; CSTAT 778 on the first is what sets them apart. In the order listing a negative
    // total is deducted: 50.00 - 5.50 = 44.50.
    const QList<Caso> casos{
        {"pprNFCe",
         // Listed all; summed only what stands for a sale: authorised (7), perhaps authorised (10).
         // The rejected 8 was issued again as 10; the cancelled 9 sold nothing.
         pprNFCe({empresa({}),
                  {{{"COD_NFCE", 7}, {"DATA_LANCAMENTO", QDate(2024, 3, 5)}, {"VALOR_TOTAL_NFCE", 1234.5},
                    {"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 1}, {"CSTAT", 100}},
                   {{"COD_NFCE", 8}, {"DATA_LANCAMENTO", QDate(2024, 3, 9)}, {"VALOR_TOTAL_NFCE", 10.25},
                    {"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 0}, {"CSTAT", 778}},
                   {{"COD_NFCE", 9}, {"DATA_LANCAMENTO", QDate(2024, 3, 9)}, {"VALOR_TOTAL_NFCE", 5.0},
                    {"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 2}, {"CSTAT", 101}},
                   {{"COD_NFCE", 10}, {"DATA_LANCAMENTO", QDate(2024, 3, 9)}, {"VALOR_TOTAL_NFCE", 10.25},
                    {"NOTA_FISCAL_CHAVE", chave}, {"STATUS", 0}}},
                  ini, fim},
                 kRelogio),
         {"LOJA EXEMPLO", "Histórico de Vendas", "Emissão: 15/06/2024", "01/03/2024 até 31/03/2024", chave,
          "05/03/24", "1.234,50", "10,25", "5,00", "Vendas:", "1.244,75"}},
        {"pprPedidosListagem",
         pprPedidosListagem({empresa({}),
                             {{{"COD_PEDIDO", 3}, {"DATA_EMISSAO", QDate(2024, 3, 2)}, {"OBSERVACAO_NOME", "JOANA"},
                               {"TOTAL_PEDIDO", 50.0}},
                              {{"COD_PEDIDO", 4}, {"DATA_EMISSAO", QDate(2024, 3, 3)}, {"OBSERVACAO_NOME", "PEDRO"},
                               {"TOTAL_PEDIDO", -5.5}}},
                             ini, fim},
                            kRelogio),
         {"Cupom", "JOANA", "PEDRO", "-5,50", "Pág. 1", "Total:", "44,50", "01/03/2024 até 31/03/2024"}},
        {"pprOrcamentoListagem",
         pprOrcamentoListagem({empresa({}),
                               {{{"COD_ORCAMENTO", 9}, {"DATA_EMISSAO", QDate(2024, 3, 2)},
                                 {"OBSERVACAO_NOME", "MARIA"}, {"TOTAL_ORCAMENTO", 2000.0}}},
                               ini, fim},
                              kRelogio),
         {"MARIA", "02/03/24", "Orçamentos:", "2.000,00", "01/03/2024 até 31/03/2024"}},
    };
    for (const Caso &c : casos) {
        const QString texto = textoPdf(c.relatorio);
        for (const QString &t : c.textos)
            EXPECT_TRUE(texto.contains(t)) << c.nome << ": falta \"" << t.toStdString() << "\" em\n"
                                           << texto.toStdString();
    }
}

TEST(RelatoriosHistorico, LongListingsBreakIntoNumberedPages)
{
    // 120 orders of 1.00 each give the total of 120,00 checked at the end, and are enough to fill
    // more than one page.
    QList<sql::Row> linhas;
    for (int i = 1; i <= 120; ++i)
        linhas << sql::Row{{"COD_PEDIDO", i}, {"DATA_EMISSAO", QDate(2024, 3, 2)}, {"TOTAL_PEDIDO", 1.0}};
    // render() stops at the laid-out pages without writing a PDF, so the text of each page can be
    // examined separately.
    const reports::RenderedReport r =
        pprPedidosListagem({empresa({}), linhas, QDate(2024, 3, 1), QDate(2024, 3, 31)}, kRelogio).render();
    ASSERT_GE(r.pages.size(), 2);
    // Joins the text of a page's drawing operations, one line each, so that a page number is
    // looked for on its own page only.
    auto textoDaPagina = [&](int p) {
        QString t;
        for (const reports::DrawOp &op : r.pages.at(p).ops)
            t += op.lines.join('\n') + '\n';
        return t;
    };
    EXPECT_TRUE(textoDaPagina(0).contains("Pág. 1"));
    EXPECT_TRUE(textoDaPagina(1).contains("Pág. 2"));
    // The total is searched in the whole report, since the page it falls on is not fixed here.
    EXPECT_TRUE(r.plainText().contains("120,00"));
}

TEST(RelatoriosHistorico, CompanyLinesOfTheReprints)
{
    struct Caso {
        QString complemento;
        QString enderecoPedido, enderecoOrcamento;
    };
    // The order's address puts the district before the complement, "100 - CENTRO, SALA 2", while
    // the estimate's leaves the district out, "100, SALA 2". An empty complement must not leave a
    // comma behind in either.
    const QList<Caso> casos{
        {"", "Endereço: RUA DOS ANDRADAS, 100 - CENTRO", "Endereço: RUA DOS ANDRADAS, 100"},
        {"SALA 2", "Endereço: RUA DOS ANDRADAS, 100 - CENTRO, SALA 2", "Endereço: RUA DOS ANDRADAS, 100, SALA 2"},
    };
    for (const Caso &c : casos) {
        const QStringList pedido = linhasEmpresaPedido(empresa(c.complemento));
        // Only the estimate takes a date, which it turns into the weekday of its closing line.
        const QStringList orcamento = linhasEmpresaOrcamento(empresa(c.complemento), kSabado.date());
        EXPECT_EQ(pedido, QStringList({c.enderecoPedido, "Fone: 5133334444 - PORTO ALEGRE - RS",
                                       "CNPJ: 11.222.333/0001-81 - IE: 0960000010",
                                       "CEP: 90020-000 - CENTRO - PORTO ALEGRE/RS"}));
        // The estimate has much the same lines in another order plus the closing one, and
        // comparing whole lists checks the order as well.
        EXPECT_EQ(orcamento, QStringList({c.enderecoOrcamento, "CEP: 90020-000 - CENTRO - PORTO ALEGRE/RS",
                                          "CNPJ: 11.222.333/0001-81 - IE: 0960000010",
                                          "Fone: 5133334444 - PORTO ALEGRE - RS", "PORTO ALEGRE/RS - Sábado"}));
    }
}

TEST(RelatoriosHistorico, ReprintsShowTheDocumentItsLinesAndNotes)
{
    const sql::Row pedido{{"COD_PEDIDO", 321}, {"DATA_EMISSAO", QDate(2024, 6, 14)}, {"OBSERVACAO_NOME", "JOANA"},
                          {"TOTAL_PEDIDO", 1250.0}, {"OBSERVACOES", "Entregar depois das 18h"}};
    const QList<sql::Row> itens{{{"COD_PRODUTO", 17}, {"DESCRICAO", "CAFÉ TORRADO 500G"}, {"QUANTIDADE", 2.0},
                                 {"UNIDADE", "UN"}, {"VALOR_UNITARIO", 625.0}, {"VALOR_TOTAL", 1250.0}}};
    const QString p = textoPdf(pprCupomFiscal({empresa({}), pedido, itens}, kRelogio));
    // Two dates are expected: 14/06/2024 comes from the order itself, 15/06/2024 10:30:05 from the
    // clock.
    for (const char *t : {"LOJA EXEMPLO LTDA", "Pedido", "321", "14/06/2024", "JOANA", "CAFÉ TORRADO 500G", "625,00",
                          "1.250,00", "Entregar depois das 18h", "CNPJ: 11.222.333/0001-81", "15/06/2024 10:30:05"})
        EXPECT_TRUE(p.contains(QString::fromUtf8(t))) << t << "\n" << p.toStdString();
    EXPECT_FALSE(p.contains("CENTRO,")) << "no trailing comma without a complement";

    // The estimate reuses the order's row with its number and total under their own column names.
    // The order's columns are removed, so the print cannot pass by reading them.
    sql::Row orcamento = pedido;
    orcamento.remove("COD_PEDIDO");
    orcamento.remove("TOTAL_PEDIDO");
    orcamento.insert("COD_ORCAMENTO", 55);
    orcamento.insert("TOTAL_ORCAMENTO", 1250.0);
    const QString o = textoPdf(pprOrcamento({empresa("SALA 2"), orcamento, itens}, kRelogio));
    for (const char *t : {"Orçamento", "55", "PORTO ALEGRE/RS - Sábado", "100, SALA 2", "1.250,00"})
        EXPECT_TRUE(o.contains(QString::fromUtf8(t))) << t << "\n" << o.toStdString();
}

} // namespace
