/*
 * Fills the payment group of an NFC-e from one of two sources. When the sale's layout carries an
 * attendance type, each stored payment row becomes one entry; otherwise the amounts tendered in
 * the boxes are used, with cash as the fallback. Both ways go through pagamentosDaVenda, which
 * also clears old entries and sets the change.
 */
#include "checkout/GrupoPagamentoNfce.h"

#include "checkout/NfceTaxRules.h"
#include "core/pagamento.hpp"
#include "engine.hpp"
#include "sale/LinhasPagamentoNfce.h"

namespace tkavlo::checkout {

using namespace tkavlo::fiscal;
using sql::Row;

namespace {

std::string texto(const Row &r, const char *coluna) { return r.value(QLatin1String(coluna)).toString().trimmed().toStdString(); }

void pagamentosDasCaixas(Pag &pag, const NfceSale &venda)
{
    for (const Pagamento &p : venda.pagamentos) {
        // Zero or negative amounts are skipped, so a box left at zero makes no entry.
        if (p.valor <= 0)
            continue;
        DetPag d;
        d.tPag = codigoTPag(p.meio).toStdString();
        d.vPag = valorMotor(2, p.valor);
        // Cards and instant payment carry the card group (not integrated with the till).
        if (PagamentoExigeGrupoCartao(d.tPag))
            d.tpIntegra = 2;
        pag.detPag.push_back(d);
    }
    // At least one entry has to exist: a sale of 25.00 with no amount tendered is declared as
    // 25.00 in cash.
    if (pag.detPag.empty()) {
        DetPag d;
        d.tPag = "01";
        d.vPag = valorMotor(2, venda.totalAPagar);
        pag.detPag.push_back(d);
    }
}

std::string bandeira(const QVariant &codigo)
{
    // Null counts as 0 and gives an empty brand; 3 becomes "03", 99 stays "99", and 10 gives an
    // empty string.
    const int b = codigo.isNull() ? 0 : codigo.toInt();
    if ((b >= 1 && b <= 9) || b == 99)
        return QStringLiteral("%1").arg(b, 2, 10, QLatin1Char('0')).toStdString();
    return {};
}

DetPag entradaDaLinha(const Row &linha, int tipoAtendimento, const DescricaoDaForma &descricao)
{
    namespace fp = formapagamento;
    const bool console = tipoAtendimento == 1;
    const int forma = linha.value(QStringLiteral("FORMA_PAGAMENTO")).toInt();
    DetPag d;
    d.vPag = valorMotor(2, linha.value(QStringLiteral("VALOR")));
    switch (forma) {
    case fp::kDinheiro: d.indPag = 0; d.tPag = "01"; break;
    case fp::kCheque: d.indPag = 0; d.tPag = "02"; break;  // paid on the spot, as cash and debit
    case fp::kDeposito: d.indPag = 1; d.tPag = "16"; break;
    case fp::kCredito:
    case fp::kDebito:
        d.indPag = forma == fp::kCredito ? 1 : 0;  // a debit is paid on the spot
        d.tPag = forma == fp::kCredito ? "03" : "04";
        d.tpIntegra = console ? 1 : 2;
        d.tBand = bandeira(linha.value(QStringLiteral("BANDEIRA")));
        d.CNPJ = texto(linha, "CNPJ");
        d.cAut = texto(linha, "CAUT");
        break;
    case fp::kPix:
        d.indPag = 0;
        // Instant payment carries the card group like a card (rule YA04-10).
        d.tPag = "17";
        d.tpIntegra = console ? 1 : 2;
        d.cAut = texto(linha, "CAUT");
        break;
    default: {
        // A form outside the table is declared as "other", named as the till knows it.
        d.tPag = "99";
        QString nome = descricao ? descricao(forma).trimmed() : QString();
        // A missing lookup function, a blank description and a one-letter one all fall back to the
        // fixed name.
        if (nome.size() < 2)
            nome = QStringLiteral("Outros");
        d.xPag = nome.left(60).toStdString();
        break;
    }
    }
    return d;
}

} // namespace

void pagamentosDaVenda(Pag &pag, const NfceSale &venda, const DescricaoDaForma &descricao)
{
    // Cleared first because both branches append; filling the same group twice would otherwise
    // double the entries.
    pag.detPag.clear();
    if (venda.leiaute.tipoAtendimento) {
        for (const Row &linha : venda.linhasPagamento)
            pag.detPag.push_back(entradaDaLinha(linha, *venda.leiaute.tipoAtendimento, descricao));
    } else {
        pagamentosDasCaixas(pag, venda);
    }
    pag.vTroco = venda.troco > 0 ? valorMotor(2, venda.troco) : Decimal4();
}

} // namespace tkavlo::checkout
