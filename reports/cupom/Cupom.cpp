/*
 * Turns one sale into a printable receipt, either on the roll or on A4. Both public functions pass
 * their own template to build(), which loads the three data pipelines and attaches a beforePrint
 * step. That step fills the named labels that no data column supplies directly.
 */
#include "Cupom.h"

#include "CupomTemplates.h"
#include "CupomTextos.h"

namespace tkavlo::reports {
namespace {

enum class Formato { Bobina, A4 };

Report build(ReportTemplate tpl, const CupomDados &dados, const Clock &clock, Formato formato)
{
    Report report(std::move(tpl));
    // An empty clock means system time. It is read once, so printedAt and the weekday line cannot
    // fall on different days around midnight.
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    report.data().setRow(QStringLiteral("Gerenciador"), dados.gerenciador);
    report.data().setRow(QStringLiteral("Cupom"), dados.cupom);
    report.data().setRows(QStringLiteral("CupomItens"), dados.itens);
    report.data().printedAt = now;

    // pprCupomBeforePrint / pprCupomA4BeforePrint
    report.beforePrint = [dados, now, formato](ReportTemplate &t) {
        const DataRow &g = dados.gerenciador;
        const QString logo = g.value(QStringLiteral("CAMINHO_LOGOTIPO")).toString().trimmed();
        if (!logo.isEmpty())
            setImageFile(t, QStringLiteral("imgLogo"), logo);
        setText(t, QStringLiteral("lblEndereco"), cupom::linhaEndereco(g));
        setText(t, QStringLiteral("lblCep"), cupom::linhaCep(g));
        setText(t, QStringLiteral("lblCnpj"), cupom::linhaCnpj(g));
        setText(t, QStringLiteral("lblFone"), cupom::linhaFone(g));
        setText(t, QStringLiteral("lblIdentificacao"), dados.identificacao);
        setText(t, QStringLiteral("lblTributos"), cupom::linhaTributos(dados.cupom));
        // The labels differ by layout: lblLocalDia exists only on the roll and lblCidade only on
        // A4.
        if (formato == Formato::Bobina) {
            setText(t, QStringLiteral("lblTroco"), dados.troco);
            setText(t, QStringLiteral("lblLocalDia"), cupom::linhaLocalEDia(g, now.date()));
        } else {
            // The A4 amounts carry the currency sign through their number format, but the change
            // is ready-made text, so the sign is added here.
            setText(t, QStringLiteral("lblTroco"), QStringLiteral("R$ ") + dados.troco);
            setText(t, QStringLiteral("lblCidade"), g.value(QStringLiteral("CIDADE")).toString().trimmed());
        }
    };
    return report;
}

} // namespace

Report pprCupom(const CupomDados &dados, Clock clock)
{
    return build(cupom::rollTemplate(), dados, clock, Formato::Bobina);
}

Report pprCupomA4(const CupomDados &dados, Clock clock)
{
    return build(cupom::a4Template(), dados, clock, Formato::A4);
}

} // namespace tkavlo::reports
