/*
 * Builds the sales history prints entirely in code, each as a template plus its data. The listings
 * lay out their own bands and finish in listagem, which attaches the rows and the total; the two
 * reprints share one layout from reimpressao and one data step in reimprime. Fields find their
 * data by data set name and column, while named labels stay blank until the before-print callback
 * fills them, so a name must be spelled alike in the layout and in the callback. Positions and
 * sizes are in millimetres across a 76 mm line.
 */
#include "history/RelatoriosHistorico.h"
#include "history/HistoricoConsultas.h"

#include "reports/DisplayFormat.h"
#include "reports/cupom/CupomTextos.h"

#include <functional>

namespace tkavlo::history {

using reports::BandKind;
using reports::FontStyle;
using reports::Report;
using reports::ReportTemplate;
using E = reports::ReportElement;

namespace {

// These names join the two halves of a report: fields refer to them in the layout, and setRow or
// setRows supplies data under them.
const QString kGerenciador = QStringLiteral("Gerenciador");
const QString kLinhas = QStringLiteral("Linhas");
const QString kDocumento = QStringLiteral("Documento");
const QString kItens = QStringLiteral("Itens");
// Shared by the value columns and the listing total, so both are formatted alike.
const QString kValor = QStringLiteral("#,0.00;-#,0.00");
const QString kData = QStringLiteral("dd/MM/yy");
// 80 mm of paper less the 2 mm margins on each side set in papel; change them together. Right-hand
// columns end here, for example 50 + 26 or 58 + 18.
constexpr double kLargura = 76.0;  // printable width of the 80 mm paper

// Trimmed so that a column holding only blanks passes for empty in the callers' tests.
QString campo(const sql::Row &row, const char *nome) { return row.value(QLatin1String(nome)).toString().trimmed(); }

// The common paper for all the prints. detalhe names the data set behind the detail band, so it
// has to be a name later given to setRows.
ReportTemplate papel(const QString &nome, const QString &detalhe)
{
    ReportTemplate t;
    t.name = nome;
    t.pageSize = QSizeF(80, 297);
    t.marginTop = t.marginBottom = 3;
    t.marginLeft = t.marginRight = 2;
    t.detailPipeline = detalhe;
    t.device = reports::OutputDevice::Screen;
    return t;
}

// Every element of a template starts in the template's text font.
struct Fonte {
    FontStyle font;
    // Replaces the whole font, so it must wrap the bare element before any size or style is
    // chained. s(label).size(8).bold() gives Arial 8 bold, whereas s(label.size(8)) would fall
    // back to Arial 7.
    E operator()(E e) const { e.font = font; return e; }
};

double soma(const QList<sql::Row> &linhas, const QString &coluna, const std::function<bool(const sql::Row &)> &conta)
{
    // With no condition each row counts; otherwise only those it accepts. Rows of 10.00 and 5.50
    // with the second refused give 10.00, and an empty list gives 0.
    double total = 0;
    for (const sql::Row &r : linhas)
        if (!conta || conta(r))
            total += r.value(coluna).toDouble();
    return total;
}

// An NFC-e that stands for a sale: authorised, issued offline, or perhaps authorised. A rejected
// or never-sent row is issued again as another row (counting both would count the sale twice);
// a denied or cancelled one sold nothing.
bool nfceDeVenda(const sql::Row &nfce)
{
    using checkout::SituacaoNfce;
    // The accepted states are listed and everything else falls to the default, so a state added to
    // the enumeration stays out of the total until it is named here.
    switch (checkout::situacaoDaLinha(nfce)) {
    case SituacaoNfce::Autorizada:
    case SituacaoNfce::Indefinida:
    case SituacaoNfce::Contingencia:
    case SituacaoNfce::ContingenciaRejeitada:
        return true;
    default:
        return false;
    }
}

// An empty clock means the system time; passing one lets the caller fix the date that is printed.
QDateTime agora(const reports::Clock &clock) { return clock ? clock() : QDateTime::currentDateTime(); }

// The listing's data and the labels its before-print fills: print date, period, sum.
Report listagem(ReportTemplate t, const Listagem &l, const QString &colunaTotal, const reports::Clock &clock,
                const std::function<bool(const sql::Row &)> &conta = {})
{
    Report report(std::move(t));
    // Read once, so the print time and the "Emissão" label cannot disagree, even around midnight.
    const QDateTime quando = agora(clock);
    report.data().setRow(kGerenciador, l.gerenciador);
    report.data().setRows(kLinhas, l.linhas);
    report.data().printedAt = quando;
    const QString periodo = rotuloPeriodo(l.inicio, l.fim);
    // Summed over the whole list before printing starts, so the total does not depend on how the
    // rows fall on pages. The condition affects this sum only; refused rows are still handed over
    // for listing.
    const QString total = reports::formatNumber(soma(l.linhas, colunaTotal, conta), kValor);
    // Captures by value because the callback is stored in the report and can run after the
    // caller's listing is gone.
    report.beforePrint = [quando, periodo, total](ReportTemplate &tpl) {
        reports::setText(tpl, QStringLiteral("lblEmissao"),
                         QStringLiteral("Emissão: ") + quando.toString(QStringLiteral("dd/MM/yyyy")));
        reports::setText(tpl, QStringLiteral("lblPeriodo"), periodo);
        reports::setText(tpl, QStringLiteral("lblTotal"), total);
    };
    return report;
}

// The shared layout of the order receipt and the quotation print.
ReportTemplate reimpressao(const QString &nome, const QString &titulo, const char *colunaCodigo,
                           const char *colunaTotal, bool linhaLocal)
{
    // The order and the quotation differ only in title, in the names of their code and total
    // columns, and in whether the place line exists. The lines themselves are the detail data.
    ReportTemplate t = papel(nome, kItens);
    const Fonte s{FontStyle{QStringLiteral("Arial"), 7}};

    reports::ReportBand &h = t.addBand(BandKind::Header, 61.0);
    h.add(s(E::dataField(0, 0, kLargura, kGerenciador, "FANTASIA")).family(QStringLiteral("Lucida Fax")).size(11)
              .alignCenter());
    h.add(s(E::dataField(6.0, 0, kLargura, kGerenciador, "RAZAO_SOCIAL")).alignCenter());
    // Makes lblEmpresa1 to lblEmpresa4 at 9.5, 13.0, 16.5 and 20.0 mm, all above the rule at 24.0.
    // They start blank and are filled by number in reimprime.
    for (int i = 0; i < 4; ++i)
        h.add(s(E::label(9.5 + i * 3.5, 0, kLargura)).named(QStringLiteral("lblEmpresa%1").arg(i + 1)));
    h.add(E::line(24.0));
    // Shares its row with the date and time: this label takes 0 to 47 mm and the clock 48 to 76.
    // Set the flag only when five company lines are supplied.
    if (linhaLocal)
        h.add(s(E::label(24.6, 0, 47.0)).named(QStringLiteral("lblEmpresa5")).alignRight());
    h.add(s(E::systemDateTime(24.6, 48.0, 28.0)).alignRight());
    h.add(E::line(28.0));
    h.add(s(E::label(29.5, 20.0, 25.0, titulo)).bold().underline());
    h.add(s(E::dataField(28.8, 50.0, 26.0, kDocumento, colunaCodigo)).size(12).bold().alignRight());
    h.add(s(E::label(34.5, 0, 12.0, "Emissão:")));
    h.add(s(E::dataField(34.5, 13.0, 30.0, kDocumento, "DATA_EMISSAO")));
    h.add(s(E::label(38.0, 0, 10.0, "Nome:")));
    h.add(s(E::dataField(38.0, 10.0, 66.0, kDocumento, "OBSERVACAO_NOME")));
    h.add(E::line(42.0));
    h.add(s(E::label(42.6, 0, 12.0, "Código")));
    // Headings are aligned with the detail by their right edges, not their left: 14 + 9 and the
    // quantity's 5 + 18 both end at 23 mm.
    h.add(s(E::label(42.6, 14.0, 9.0, "Qtde")).alignRight());
    h.add(s(E::label(42.6, 25.0, 6.0, "UN")));
    h.add(s(E::label(42.6, 36.0, 14.0, "Vlr.Unit")).alignRight());
    h.add(s(E::label(42.6, 58.0, 18.0, "Vlr Total")).alignRight());
    h.add(E::line(46.2, 0, 0, 0.25));
    // Closes the header just under the last rule at 46.2 mm, in place of the 61 it was created
    // with. It has to happen before the next addBand, after which last() would be the detail band.
    t.bands.last().height = 47.0;

    // Each item takes two text rows: code and description on top, then the arithmetic below, such
    // as 2 UN X 5.00 = 10.00.
    reports::ReportBand &d = t.addBand(BandKind::Detail, 7.0);
    d.add(s(E::dataField(0, 0, 9.0, kItens, "COD_PRODUTO")).alignRight());
    d.add(s(E::dataField(0, 11.0, 65.0, kItens, "DESCRICAO")).growing());
    d.add(s(E::dataField(3.3, 5.0, 18.0, kItens, "QUANTIDADE", kValor)).alignRight());
    d.add(s(E::dataField(3.3, 25.0, 9.0, kItens, "UNIDADE")));
    d.add(s(E::label(3.3, 33.0, 3.0, "X")));
    d.add(s(E::dataField(3.3, 36.0, 14.0, kItens, "VALOR_UNITARIO", kValor)).alignRight());
    d.add(s(E::label(3.3, 53.0, 3.0, "=")));
    d.add(s(E::dataField(3.3, 58.0, 18.0, kItens, "VALOR_TOTAL", kValor)).alignRight());

    reports::ReportBand &r = t.addBand(BandKind::Summary, 14.0);
    r.add(E::line(0.5));
    r.add(s(E::label(1.5, 36.0, 20.0, "Valor Total:")).bold());
    // Taken from the document's own total column, not added up from the items printed above.
    r.add(s(E::dataField(1.5, 56.0, 20.0, kDocumento, colunaTotal, "#.0,0;-#.0,0")).bold().alignRight());
    r.add(E::line(5.5));
    r.add(s(E::label(6.5, 0, 20.0, "Observações:")));
    // Blank in the layout; the callback puts the document's observations here.
    r.add(s(E::memo(10.0, 0, kLargura)).named(QStringLiteral("mmObservacoes")));
    return t;
}

Report reimprime(ReportTemplate t, const Reimpressao &r, const QStringList &linhas, const reports::Clock &clock)
{
    Report report(std::move(t));
    report.data().setRow(kGerenciador, r.gerenciador);
    report.data().setRow(kDocumento, r.documento);
    report.data().setRows(kItens, r.itens);
    report.data().printedAt = agora(clock);
    // Copied out first so that the callback does not hold a reference to r, which may no longer
    // exist when it runs.
    const QString observacoes = r.documento.value(QStringLiteral("OBSERVACOES")).toString();
    report.beforePrint = [linhas, observacoes](ReportTemplate &tpl) {
        // Position decides the place: entry 0 goes to lblEmpresa1, entry 4 to lblEmpresa5. The
        // list must therefore match the labels of the layout, four or five.
        for (int i = 0; i < linhas.size(); ++i)
            reports::setText(tpl, QStringLiteral("lblEmpresa%1").arg(i + 1), linhas.at(i));
        reports::setText(tpl, QStringLiteral("mmObservacoes"), observacoes);
    };
    return report;
}

} // namespace

QString rotuloPeriodo(const QDate &inicio, const QDate &fim)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    // Qt turns an invalid date into an empty string, so that side of the text is simply blank.
    return inicio.toString(f) + QStringLiteral(" até ") + fim.toString(f);
}

QStringList linhasEmpresaPedido(const sql::Row &g)
{
    QString endereco = QStringLiteral("Endereço: ") + campo(g, "ENDERECO") + QStringLiteral(", ") + campo(g, "NUMERO")
                       + QStringLiteral(" - ") + campo(g, "BAIRRO");
    // Added only when filled, so the line does not end in a stray comma.
    if (!campo(g, "COMPLEMENTO").isEmpty())
        endereco += QStringLiteral(", ") + campo(g, "COMPLEMENTO");
    // The fourth line carries the postcode, as on the quotation print, instead of repeating
    // the telephone line.
    return {endereco, reports::cupom::linhaFone(g), reports::cupom::linhaCnpj(g), reports::cupom::linhaCep(g)};
}

QStringList linhasEmpresaOrcamento(const sql::Row &g, const QDate &hoje)
{
    // The order is part of the layout: the fifth entry, with place and day, lands in the label
    // beside the date and time.
    return {reports::cupom::linhaEndereco(g), reports::cupom::linhaCep(g), reports::cupom::linhaCnpj(g),
            reports::cupom::linhaFone(g), reports::cupom::linhaLocalEDia(g, hoje)};
}

Report pprNFCe(const Listagem &l, reports::Clock clock)
{
    ReportTemplate t = papel(QStringLiteral("pprNFCe"), kLinhas);
    const Fonte s{FontStyle{QStringLiteral("Arial"), 7}};

    // Named labels here are the ones listagem fills; renaming one leaves it blank or unmatched.
    reports::ReportBand &h = t.addBand(BandKind::Header, 22.0);
    h.add(E::line(0));
    h.add(s(E::dataField(0.8, 0, kLargura, kGerenciador, "FANTASIA")).size(8).alignCenter());
    h.add(s(E::label(4.6, 0, kLargura, "Histórico de Vendas")).alignCenter());
    h.add(s(E::label(8.2, 0, 28.0)).named(QStringLiteral("lblEmissao")));
    h.add(s(E::label(8.2, 28.0, 48.0)).named(QStringLiteral("lblPeriodo")).bold().italic().alignCenter());
    h.add(E::line(12.5));
    h.add(s(E::label(13.5, 0, 10.0, "Nº.")).size(8).bold().alignRight());
    h.add(s(E::label(13.5, 13.0, 14.0, "Data")).size(8).bold());
    h.add(s(E::label(13.5, 56.0, 20.0, "Valor")).size(8).bold().alignRight());
    h.add(s(E::label(17.3, 13.0, 20.0, "Chave")).size(8).bold());
    h.add(E::line(21.5));

    // Number, date and value on the first line; the 44-digit key fills the second.
    reports::ReportBand &d = t.addBand(BandKind::Detail, 7.2);
    d.add(s(E::dataField(0.3, 0, 10.0, kLinhas, "COD_NFCE")).alignRight());
    d.add(s(E::dataField(0.3, 13.0, 14.0, kLinhas, "DATA_LANCAMENTO", kData)));
    d.add(s(E::dataField(0.3, 50.0, 26.0, kLinhas, "VALOR_TOTAL_NFCE", kValor)).alignRight());
    // Smaller type than the rest, so that the long key has the 63 mm from the date column to the
    // right edge.
    d.add(s(E::dataField(3.5, 13.0, 63.0, kLinhas, "NOTA_FISCAL_CHAVE")).size(6));
    d.add(E::line(7.0, 0, 0, 0.25));

    reports::ReportBand &r = t.addBand(BandKind::Summary, 6.0);
    r.add(s(E::label(1.0, 36.0, 14.0, "Vendas:")).bold());
    r.add(s(E::label(1.0, 50.0, 26.0)).named(QStringLiteral("lblTotal")).bold().alignRight());
    r.add(E::line(5.0));
    // The condition keeps rejected, denied and cancelled notes out of "Vendas" although their rows
    // are in the list. An authorised 100.00 and a cancelled 40.00 print as two rows and a total of
    // 100.00.
    return listagem(std::move(t), l, QStringLiteral("VALOR_TOTAL_NFCE"), clock, nfceDeVenda);
}

Report pprPedidosListagem(const Listagem &l, reports::Clock clock)
{
    ReportTemplate t = papel(QStringLiteral("pprPedidosListagem"), kLinhas);
    const Fonte s{FontStyle{QStringLiteral("Arial"), 7}};

    reports::ReportBand &h = t.addBand(BandKind::Header, 19.0);
    h.add(E::line(0));
    h.add(s(E::dataField(0.8, 0, kLargura, kGerenciador, "FANTASIA")).size(8).alignCenter());
    h.add(s(E::label(4.6, 0, kLargura, "Histórico de Vendas")).alignCenter());
    h.add(s(E::label(8.2, 0, 26.0)).named(QStringLiteral("lblEmissao")));
    // Narrower than in the NFC-e listing to leave room for the page number: 26 + 38 = 64, where
    // that field starts.
    h.add(s(E::label(8.2, 26.0, 38.0)).named(QStringLiteral("lblPeriodo")).bold().italic().alignCenter());
    h.add(s(E::pageNumber(8.2, 64.0, 12.0, QStringLiteral("Pág. "))).alignRight());
    h.add(E::line(12.5));
    h.add(s(E::label(13.5, 0, 10.0, "Cupom")).bold().alignRight());
    h.add(s(E::label(13.5, 12.0, 12.0, "Data")).bold());
    h.add(s(E::label(13.5, 25.0, 30.0, "Nome")).bold());
    h.add(s(E::label(13.5, 56.0, 20.0, "Total")).bold().alignRight());
    h.add(E::line(18.0));

    reports::ReportBand &d = t.addBand(BandKind::Detail, 4.0);
    d.add(s(E::dataField(0.3, 0, 10.0, kLinhas, "COD_PEDIDO")).alignRight());
    d.add(s(E::dataField(0.3, 12.0, 12.0, kLinhas, "DATA_EMISSAO", kData)));
    d.add(s(E::dataField(0.3, 25.0, 31.0, kLinhas, "OBSERVACAO_NOME")));
    d.add(s(E::dataField(0.3, 56.0, 20.0, kLinhas, "TOTAL_PEDIDO", kValor)).alignRight());
    d.add(E::line(3.9, 0, 0, 0.25));

    reports::ReportBand &r = t.addBand(BandKind::Summary, 6.0);
    r.add(s(E::label(1.0, 36.0, 14.0, "Total:")).bold());
    r.add(s(E::label(1.0, 50.0, 26.0)).named(QStringLiteral("lblTotal")).bold().alignRight());
    r.add(E::line(5.0));
    // No condition is passed, so each order in the list enters the total.
    return listagem(std::move(t), l, QStringLiteral("TOTAL_PEDIDO"), clock);
}

Report pprOrcamentoListagem(const Listagem &l, reports::Clock clock)
{
    ReportTemplate t = papel(QStringLiteral("pprOrcamentoListagem"), kLinhas);
    const Fonte s{FontStyle{QStringLiteral("Arial"), 7}};

    reports::ReportBand &h = t.addBand(BandKind::Header, 27.0);
    h.add(E::line(0));
    // This listing uses larger heading type than the other two, which is why its header rows are
    // spaced further apart.
    h.add(s(E::dataField(0.8, 0, kLargura, kGerenciador, "FANTASIA")).size(14).alignCenter());
    h.add(s(E::label(7.0, 0, kLargura, "Histórico de Vendas")).size(12).alignCenter());
    h.add(s(E::label(13.0, 0, 28.0)).named(QStringLiteral("lblEmissao")));
    h.add(s(E::label(13.0, 28.0, 48.0)).named(QStringLiteral("lblPeriodo")).bold().italic().alignCenter());
    h.add(E::line(17.5));
    h.add(s(E::label(18.5, 0, 10.0, "Nº.")).size(10).bold().alignRight());
    h.add(s(E::label(18.5, 12.0, 12.0, "Data")).size(10).bold());
    h.add(s(E::label(18.5, 25.0, 30.0, "Nome")).size(10).bold());
    h.add(s(E::label(18.5, 56.0, 20.0, "Valor")).size(10).bold().alignRight());
    h.add(E::line(24.0));
    // Trims the band to 1 mm below its last rule at 24.0; it must run while the header is still
    // the last band.
    t.bands.last().height = 25.0;

    reports::ReportBand &d = t.addBand(BandKind::Detail, 4.0);
    d.add(s(E::dataField(0.3, 0, 10.0, kLinhas, "COD_ORCAMENTO")).alignRight());
    d.add(s(E::dataField(0.3, 12.0, 12.0, kLinhas, "DATA_EMISSAO", kData)));
    d.add(s(E::dataField(0.3, 25.0, 31.0, kLinhas, "OBSERVACAO_NOME")));
    d.add(s(E::dataField(0.3, 56.0, 20.0, kLinhas, "TOTAL_ORCAMENTO", kValor)).alignRight());
    d.add(E::line(3.9, 0, 0, 0.25));

    reports::ReportBand &r = t.addBand(BandKind::Summary, 6.0);
    r.add(s(E::label(1.0, 30.0, 20.0, "Orçamentos:")).size(8).bold());
    r.add(s(E::label(1.0, 50.0, 26.0)).named(QStringLiteral("lblTotal")).size(8).bold().alignRight());
    r.add(E::line(5.0));
    // As with the orders, the sum takes in the whole list.
    return listagem(std::move(t), l, QStringLiteral("TOTAL_ORCAMENTO"), clock);
}

Report pprCupomFiscal(const Reimpressao &r, reports::Clock clock)
{
    // The false leaves out the fifth label, in step with the four lines that linhasEmpresaPedido
    // returns.
    return reimprime(reimpressao(QStringLiteral("pprCupomFiscal"), QStringLiteral("Pedido"), "COD_PEDIDO", "TOTAL_PEDIDO",
                                 false), r,
                     linhasEmpresaPedido(r.gerenciador), clock);
}

Report pprOrcamento(const Reimpressao &r, reports::Clock clock)
{
    // The day comes from the same clock as the print time, so a fixed clock also governs the
    // place-and-day line.
    const QDate hoje = agora(clock).date();
    return reimprime(reimpressao(QStringLiteral("pprOrcamento"), QStringLiteral("Orçamento"), "COD_ORCAMENTO",
                                 "TOTAL_ORCAMENTO", true),
                     r, linhasEmpresaOrcamento(r.gerenciador, hoje), clock);
}

} // namespace tkavlo::history
