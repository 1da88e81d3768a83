/*
 * Builds the roll receipt for an order or a quotation from a single layout with small differences
 * chosen by the orcamento flag. pprCupomPedido() creates the template, loads the company, document
 * and item rows under the pipeline names its fields refer to, and leaves the computed texts to
 * beforePrint. The flag also picks the number and total columns, so it must agree with the kind of
 * row in documento.
 */
#include "CupomPedido.h"

#include "CupomTextos.h"

namespace tkavlo::reports {
namespace {

using E = ReportElement;

// One pipeline name serves both orders and quotations, so most fields need no distinction between
// them. The template and the setRow calls share these constants and must keep doing so, or the
// fields would look for data under another name.
const QString kDoc = QStringLiteral("Documento");
const QString kItens = QStringLiteral("DocumentoItens");
const QString kGerenciador = QStringLiteral("Gerenciador");
const QString kItem = QStringLiteral("#,0.00;-#,0.00");
const QString kTotal = QStringLiteral("#.0,0;-#.0,0");

// The quotation's header sits 0.5 mm higher than the order's and carries the city and weekday.
ReportTemplate rollTemplate(bool orcamento)
{
    ReportTemplate t;
    t.name = QStringLiteral("pprCupom");
    t.pageSize = QSizeF(80, 297);
    t.marginTop = 2;
    t.marginBottom = 2;
    // With margins of 4 and 1 on an 80 mm page, 75 mm remain for content, which is the width given
    // to the rules below.
    t.marginLeft = 4;
    t.marginRight = 1;
    t.detailPipeline = kItens;
    t.device = OutputDevice::Printer;
    t.printerName = QStringLiteral("Default");

    // Subtracted from the top of most header elements: the rule at 24.0 sits at 23.5 on a
    // quotation and stays at 24.0 on an order.
    const double up = orcamento ? 0.5 : 0.0;
    // Replaces the element's whole font, so calls such as family(), size() or bold() must come
    // after it, or their effect is lost.
    auto s = [](E e) { e.font = FontStyle{QStringLiteral("Arial"), 7}; return e; };
    const QString numero = orcamento ? QStringLiteral("COD_ORCAMENTO") : QStringLiteral("COD_PEDIDO");

    ReportBand &h = t.addBand(BandKind::Header, orcamento ? 43.1 : 43.0);
    h.add(s(E::dataField(2.6 - up, 0, 71.4, kGerenciador, "FANTASIA")).family(QStringLiteral("Lucida Fax")).alignCenter());
    h.add(s(E::dataField(5.8 - up, 0, 71.4, kGerenciador, "RAZAO_SOCIAL")).alignCenter());
    h.add(s(E::label(9.0 - up, 0, 70.1)).named("lblEndereco"));
    h.add(s(E::label(12.7 - up, 0, 70.1)).named("lblCep"));
    h.add(s(E::label(16.4 - up, 0, 70.1)).named("lblCnpj"));
    h.add(s(E::label(20.4 - up, 0, 70.1)).named("lblFone"));
    h.add(E::line(24.0 - up, 0, 75.0));
    // A quotation puts the city and weekday on the same row as the date and time, both at 24.1. An
    // order has only the date and time there, at 24.6.
    if (orcamento)
        h.add(s(E::label(24.1, 0.8, 45.0)).named("lblLocalDia").alignRight());
    h.add(s(E::systemDateTime(orcamento ? 24.1 : 24.6, 46.8, 23.0)));
    h.add(E::line(27.8 - up, 0, 75.0));
    h.add(s(E::label(28.0 - up, 21.7, orcamento ? 13.2 : 8.2, orcamento ? "Orçamento" : "Pedido")).bold().underline());
    h.add(s(E::dataField(28.8 - up, 56.6, 13.2, kDoc, numero)).size(12).bold().alignRight());
    h.add(s(E::label(31.5 - up, 0.5, 10.1, "Emissão:")));
    h.add(s(E::dataField(31.5 - up, 14.3, 17.2, kDoc, "DATA_EMISSAO")));
    h.add(s(E::label(35.2 - up, 0.8, 7.1, "Nome:")));
    h.add(s(E::dataField(35.2 - up, 14.3, 55.6, kDoc, "OBSERVACAO_NOME")));
    h.add(E::line(38.6 - up, 0, 75.0));
    h.add(s(E::label(39.4 - up, 0.8, 7.7, "Código")));
    h.add(s(E::label(39.4 - up, 17.7, 5.3, "Qtde")).alignRight());
    h.add(s(E::label(39.4 - up, 26.2, 3.5, "UN")).alignRight());
    h.add(s(E::label(39.4 - up, 43.1, 8.0, "Vlr.Unit")).alignRight());
    h.add(s(E::label(39.4 - up, 60.9, 9.0, "Vlr Total")));
    h.add(E::line(42.6 - up, 0, 75.0));

    // Each item takes two text rows, the code and description at 0 and the figures at 3.2. The
    // item total ends at 57.9 + 11.9 = 69.8, the same right edge as the summary amounts at 55.0 +
    // 14.8, so moving one column means moving the other.
    ReportBand &d = t.addBand(BandKind::Detail, 6.9);
    d.add(s(E::dataField(0, 0, 9.3, kItens, "COD_PRODUTO")));
    d.add(s(E::dataField(0, 10.1, 59.8, kItens, "DESCRICAO")).growing());
    d.add(s(E::dataField(3.2, 14.3, 8.7, kItens, "QUANTIDADE", kItem)).alignRight());
    d.add(s(E::dataField(3.2, 26.2, 8.0, kItens, "UNIDADE")));
    d.add(s(E::label(3.2, 34.9, 2.5, "X")));
    d.add(s(E::dataField(3.2, 37.6, 13.2, kItens, "VALOR_UNITARIO", kItem)).alignRight());
    d.add(s(E::label(3.2, 52.4, 2.5, "=")));
    d.add(s(E::dataField(3.2, 57.9, 11.9, kItens, "VALOR_TOTAL", kItem)).alignRight());

    ReportBand &r = t.addBand(BandKind::Summary, 37.0);
    r.add(E::line(0, 0, 75.0));
    r.add(s(E::label(0.5, 41.0, 14.0, "Valor:")));
    r.add(s(E::dataField(0.5, 55.0, 14.8, kDoc, "TOTAL_PRODUTOS", kTotal)).alignRight());
    r.add(s(E::label(4.2, 41.0, 14.0, "Desconto")));
    r.add(s(E::dataField(4.2, 55.0, 14.8, kDoc, "DESCONTO", kItem)).alignRight());
    r.add(s(E::label(7.9, 41.0, 14.0, "Frete")));
    r.add(s(E::dataField(7.9, 55.0, 14.8, kDoc, "FRETE_VALOR", kItem)).alignRight());
    r.add(s(E::label(11.6, 41.0, 14.0, "Valor Total:")));
    // The two document tables name their grand total differently, so the column follows the flag
    // just as the number in the header does.
    r.add(s(E::dataField(11.6, 55.0, 14.8, kDoc, orcamento ? "TOTAL_ORCAMENTO" : "TOTAL_PEDIDO", kTotal)).alignRight());
    r.add(s(E::label(15.1, 41.0, 14.0, "Recebido:")));
    // The amount received and the change are labels rather than data fields because they arrive as
    // display text and not as columns of the document row.
    r.add(s(E::label(15.1, 55.0, 14.8)).named("lblRecebido").alignRight());
    r.add(s(E::label(18.5, 41.0, 14.0, "Troco:")));
    r.add(s(E::label(18.5, 55.0, 14.8)).named("lblTroco").alignRight());
    r.add(E::line(23.0, 0, 75.0));
    r.add(s(E::label(23.3, 0.5, 20.0, "Observações:")));
    r.add(s(E::dataField(26.5, 0.8, 69.1, kDoc, "OBSERVACOES")).growing());
    return t;
}

} // namespace

Report pprCupomPedido(const CupomPedidoDados &dados, Clock clock)
{
    Report report(rollTemplate(dados.orcamento));
    // One reading of the clock serves both the printed timestamp and the weekday, so they agree
    // even when printing happens later.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    report.data().setRow(kGerenciador, dados.gerenciador);
    report.data().setRow(kDoc, dados.documento);
    report.data().setRows(kItens, dados.itens);
    report.data().printedAt = now;
    // Copies are captured because this runs after pprCupomPedido() has returned, when the caller's
    // structure may no longer exist.
    report.beforePrint = [dados, now](ReportTemplate &t) {
        const DataRow &g = dados.gerenciador;
        setText(t, QStringLiteral("lblEndereco"), cupom::linhaEndereco(g));
        setText(t, QStringLiteral("lblCep"), cupom::linhaCep(g));
        setText(t, QStringLiteral("lblCnpj"), cupom::linhaCnpj(g));
        setText(t, QStringLiteral("lblFone"), cupom::linhaFone(g));
        setText(t, QStringLiteral("lblLocalDia"), cupom::linhaLocalEDia(g, now.date()));
        setText(t, QStringLiteral("lblRecebido"), dados.recebido);
        setText(t, QStringLiteral("lblTroco"), dados.troco);
    };
    return report;
}

} // namespace tkavlo::reports
