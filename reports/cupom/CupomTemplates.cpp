/*
 * Describes the roll and A4 receipts as header, detail and summary bands, with positions and sizes
 * in millimetres. Both layouts start from base(), which sets the margins and names the pipeline
 * that repeats the detail band, and then add their elements through a Styled object that gives
 * them a default font. Data fields name a pipeline and a column, while named elements are
 * placeholders filled just before printing. Pipeline and element names therefore have to match
 * those used by the code that builds the report.
 */
#include "CupomTemplates.h"

namespace tkavlo::reports::cupom {
namespace {

using E = ReportElement;

const QString kCupom = QStringLiteral("Cupom");
const QString kItens = QStringLiteral("CupomItens");
const QString kGerenciador = QStringLiteral("Gerenciador");
const QString kItemFormat = QStringLiteral("#,0.00;-#,0.00");

// Every element of a template starts in the template's text font.
struct Styled {
    FontStyle font;
    // Takes a copy and overwrites its entire font, so size(), bold() and underline() have to be
    // chained on the result, not on the argument.
    E operator()(E e) const { e.font = font; return e; }
};

// Holds what both layouts share. The side margins take 5 mm in total, leaving 75 mm of an 80 mm
// roll and 205 mm of an A4 page.
ReportTemplate base(const QString &name, QSizeF page, OutputDevice device)
{
    ReportTemplate t;
    t.name = name;
    t.pageSize = page;
    t.marginTop = 2;
    t.marginBottom = 2;
    t.marginLeft = 4;
    t.marginRight = 1;
    // The item rows must be loaded under this same name, since it decides which rows drive the
    // detail band.
    t.detailPipeline = kItens;
    t.device = device;
    t.printerName = QStringLiteral("Default");
    return t;
}

} // namespace

ReportTemplate rollTemplate()
{
    ReportTemplate t = base(QStringLiteral("pprCupom"), QSizeF(80, 297), OutputDevice::Printer);
    const Styled s{FontStyle{QStringLiteral("Arial"), 7}};

    // Element tops count from the start of the band, so the height has to cover the last rule at
    // 64.8. Inserting a row means shifting everything below it and raising this value.
    ReportBand &h = t.addBand(BandKind::Header, 65.1);
    // The picture ends at 1.9 + 25.4 = 27.3, just above the company name at 27.8.
    h.add(E::picture(1.9, 0, 69.9, 25.4).named("imgLogo"));
    h.add(s(E::dataField(27.8, 0, 71.4, kGerenciador, "RAZAO_SOCIAL")).alignCenter());
    h.add(s(E::label(31.0, 0, 70.1)).named("lblEndereco"));
    h.add(s(E::label(34.7, 0, 70.1)).named("lblCep"));
    h.add(s(E::label(38.4, 0, 70.1)).named("lblCnpj"));
    h.add(s(E::label(42.3, 0, 70.1)).named("lblFone"));
    h.add(E::line(46.0));
    // This right-aligned text ends at 0.8 + 45.0 = 45.8, 1 mm before the date and time begin.
    h.add(s(E::label(46.6, 0.8, 45.0)).named("lblLocalDia").alignRight());
    h.add(s(E::systemDateTime(46.6, 46.8, 23.0)));
    h.add(E::line(49.7));
    h.add(s(E::label(50.0, 21.7, 21.4, "Cupom Não Fiscal")).bold().underline());
    h.add(s(E::dataField(50.8, 56.6, 13.2, kCupom, "COD_CUPOM")).size(12).bold().alignRight());
    h.add(s(E::label(53.4, 0.5, 10.1, "Emissão:")));
    h.add(s(E::dataField(53.4, 14.3, 17.2, kCupom, "DATA_EMISSAO")));
    h.add(s(E::label(56.9, 0.5, 0)).named("lblIdentificacao"));  // widens with its text
    h.add(E::line(60.6));
    h.add(s(E::label(61.4, 0.8, 7.7, "Código")));
    h.add(s(E::label(61.4, 24.9, 7.7, "Vlr.Unit")).alignRight());
    h.add(s(E::label(61.4, 42.9, 5.3, "Qtde")).alignRight());
    h.add(s(E::label(61.4, 60.9, 9.0, "Vlr Total")));
    h.add(E::line(64.8, 0, 0, 0.25));

    // Two text rows per item: code and description first, then price, quantity and total at 2.9.
    // The item discount is not shown on the roll; only the sale's discount appears, in the
    // summary.
    ReportBand &d = t.addBand(BandKind::Detail, 6.9);
    d.add(s(E::dataField(0, 0, 9.3, kItens, "COD_PRODUTO")));
    d.add(s(E::dataField(0, 10.1, 59.8, kItens, "DESCRICAO")).growing());
    d.add(s(E::dataField(2.9, 23.8, 8.7, kItens, "VALOR_UNITARIO", kItemFormat)).alignRight());
    d.add(s(E::label(2.9, 34.9, 3.0, "X")));
    d.add(s(E::dataField(2.9, 39.2, 8.7, kItens, "QUANTIDADE", kItemFormat)).alignRight());
    d.add(s(E::label(2.9, 52.4, 3.0, "=")));
    d.add(s(E::dataField(2.9, 57.9, 11.9, kItens, "VALOR_TOTAL", kItemFormat)).alignRight());

    ReportBand &r = t.addBand(BandKind::Summary, 22.5);
    r.add(E::line(0));
    r.add(s(E::label(0.5, 41.0, 14.0, "Valor:")));
    r.add(s(E::dataField(0.5, 55.0, 14.8, kCupom, "SUBTOTAL", "#.0,0;-#.0,0")).alignRight());
    r.add(s(E::label(4.2, 41.0, 14.0, "Desconto")));
    r.add(s(E::dataField(4.2, 55.0, 14.8, kCupom, "DESCONTO", kItemFormat)).alignRight());
    r.add(s(E::label(7.9, 41.0, 14.0, "Valor Total:")));
    r.add(s(E::dataField(7.9, 55.0, 14.8, kCupom, "VALOR_TOTAL", "#.0,0;-#.0,0")).alignRight());
    r.add(s(E::label(11.6, 41.0, 14.0, "Troco:")));
    // Narrower than the amounts above but with the same right edge: 62.4 + 7.4 and 55.0 + 14.8
    // both give 69.8.
    r.add(s(E::label(11.6, 62.4, 7.4)).named("lblTroco").alignRight());
    r.add(E::line(14.8));
    r.add(s(E::label(15.6, 0.8, 0)).named("lblTributos"));
    r.add(E::line(18.3));
    // Kept as the last element of the band because its text can grow, and nothing sits below it to
    // be overrun.
    r.add(s(E::dataField(19.1, 0.5, 69.6, kGerenciador, "OBSERVACAO_NFCE")).growing());
    return t;
}

ReportTemplate a4Template()
{
    ReportTemplate t = base(QStringLiteral("pprCupomA4"), QSizeF(210, 297), OutputDevice::Screen);
    const Styled s{FontStyle{QStringLiteral("Arial"), 10}};
    const Styled header{FontStyle{QStringLiteral("Arial"), 11, true}};

    ReportBand &h = t.addBand(BandKind::Header, 51.1);
    h.add(s(E::dataField(0.8, 2.4, 125.4, kGerenciador, "FANTASIA")).size(12).bold());
    // The logo stands to the right of the company lines, which end at 2.4 + 128.0 = 130.4. Its
    // bottom, at 0.8 + 25.4 = 26.2, stays above the rule at 27.0.
    h.add(E::picture(0.8, 131.8, 69.9, 25.4).named("imgLogo"));
    h.add(header(E::label(6.4, 2.4, 128.0)).named("lblEndereco").growing());
    h.add(header(E::label(11.4, 2.4, 128.0)).named("lblCep").growing());
    h.add(header(E::label(16.4, 2.4, 128.0)).named("lblCnpj").growing());
    h.add(header(E::label(21.7, 2.4, 128.0)).named("lblFone").growing());
    h.add(E::line(27.0));
    h.add(s(E::label(27.5, 32.5, 66.1)).named("lblCidade").alignRight());
    h.add(s(E::systemDateTime(27.5, 99.7, 32.1)));
    h.add(E::line(31.8));
    h.add(s(E::label(32.8, 87.0, 30.7, "Cupom Não Fiscal")).bold().underline());
    h.add(s(E::label(40.2, 2.4, 14.5, "Emissão:")));
    h.add(s(E::dataField(40.2, 18.5, 17.2, kCupom, "DATA_EMISSAO")));
    h.add(s(E::label(40.2, 41.8, 24.9, "Número Cupom")));
    // Set 1 mm higher than its neighbours to offset its larger type.
    h.add(s(E::dataField(39.2, 68.5, 13.2, kCupom, "COD_CUPOM")).size(12).bold().alignRight());
    h.add(s(E::label(40.2, 88.6, 0, "Identificação")).named("lblIdentificacao"));  // widens with its text
    h.add(E::line(45.2));
    h.add(s(E::label(46.0, 5.3, 12.0, "Código")).bold());
    // Right-aligned headings end where their detail columns end.
    h.add(s(E::label(46.0, 119.9, 11.9, "Vlr.Unit")).bold().alignRight());
    h.add(s(E::label(46.0, 146.3, 8.0, "Qtde")).bold().alignRight());
    h.add(s(E::label(46.0, 160.3, 16.2, "Desconto")).bold().alignRight());
    h.add(s(E::label(46.0, 184.4, 20.0, "Vlr Total")).bold());
    h.add(E::line(50.8, 0, 0, 0.25));

    // The wider page fits an item on one row, including its discount.
    ReportBand &d = t.addBand(BandKind::Detail, 4.0);
    d.add(s(E::dataField(0, 5.3, 9.8, kItens, "COD_PRODUTO")));
    d.add(s(E::dataField(0, 15.3, 91.5, kItens, "DESCRICAO")).growing());
    // The column ends at 113.5 + 18.3 = 131.8, as does its heading at 119.9 + 11.9. Quantity and
    // discount pair up the same way at 154.3 and 176.5, so change a column and its heading
    // together.
    d.add(s(E::dataField(0, 113.5, 18.3, kItens, "VALOR_UNITARIO", kItemFormat)).alignRight());
    d.add(s(E::dataField(0, 136.0, 18.3, kItens, "QUANTIDADE", kItemFormat)).alignRight());
    d.add(s(E::dataField(0, 158.2, 18.3, kItens, "DESCONTO", kItemFormat)).alignRight());
    d.add(s(E::dataField(0, 179.9, 18.3, kItens, "VALOR_TOTAL", kItemFormat)).alignRight());

    // The currency sign is part of this format. The change is plain text and gets its sign when
    // the label is filled.
    const QString money = QStringLiteral("R$ #,##0.00");
    ReportBand &r = t.addBand(BandKind::Summary, 28.6);
    r.add(E::line(0));
    r.add(s(E::label(0.5, 157.4, 25.0, "Valor:")).bold());
    r.add(s(E::dataField(0.5, 183.4, 14.8, kCupom, "SUBTOTAL", money)).alignRight());
    r.add(s(E::label(5.0, 157.4, 25.0, "Desconto")).bold());
    r.add(s(E::dataField(5.0, 183.4, 14.8, kCupom, "DESCONTO", money)).alignRight());
    r.add(s(E::label(9.5, 157.4, 25.0, "Valor Total:")).bold());
    r.add(s(E::dataField(9.5, 183.4, 14.8, kCupom, "VALOR_TOTAL", money)).alignRight());
    r.add(s(E::label(14.0, 157.4, 25.0, "Troco:")).bold());
    // Ends at 187.6 + 10.6 = 198.2, in line with the amounts above and with the item totals.
    r.add(s(E::label(14.0, 187.6, 10.6)).named("lblTroco").alignRight());
    r.add(E::line(18.8));
    r.add(s(E::label(19.3, 2.4, 0)).named("lblTributos"));
    r.add(E::line(23.8));
    r.add(s(E::dataField(24.6, 2.1, 69.6, kGerenciador, "OBSERVACAO_NFCE")).growing());
    return t;
}

} // namespace tkavlo::reports::cupom
