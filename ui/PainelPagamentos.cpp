/*
 * Reads the texts of the payment boxes into a Pagamentos object and writes its results back to the
 * total and change boxes. Leaving a payment box starts the usual path: eventFilter() calls
 * normaliza(), which checks and rewrites the amount, then actAtualizaTotais() recomputes and may
 * emit totalCoberto(), and caixaDeixada() follows if nothing failed. The boxes' texts are the only
 * store of the paid amounts; the amount due is held in m_devido. The lists m_caixas and m_meios
 * run in parallel, the same index naming a box and its means.
 */
#include "ui/PainelPagamentos.h"

#include "sale/NumeroDigitado.h"
#include "ui/Formats.h"
#include "ui/Protegido.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

namespace tkavlo {

namespace {

const QString kZero = QStringLiteral("0,00");

QLineEdit *caixaValor(QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(kZero, parent);
    e->setObjectName(nome);
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(190);
    return e;
}

// The caption without its colon names the box in the number parser's messages.
QString nomeDaCaixa(const QString &legenda)
{
    QString nome = legenda.trimmed();
    // "Cartão Crédito:" becomes "Cartão Crédito"; a caption without a colon stays whole.
    if (nome.endsWith(QLatin1Char(':')))
        nome.chop(1);
    return nome;
}

// The means a box records, in the cashier's words: captions such as "Pagto 01:" do not say it.
QString dicaDoMeio(MeioPagamento meio)
{
    switch (meio) {
    case MeioPagamento::Dinheiro: return QStringLiteral("Pagamento em dinheiro");
    case MeioPagamento::Cheque: return QStringLiteral("Pagamento em cheque");
    case MeioPagamento::Credito: return QStringLiteral("Pagamento com cartão de crédito");
    case MeioPagamento::Debito: return QStringLiteral("Pagamento com cartão de débito");
    case MeioPagamento::Pix: return QStringLiteral("Pagamento instantâneo (PIX)");
    case MeioPagamento::Outros: break;
    }
    return QStringLiteral("Outra forma de pagamento");
}

} // namespace

// The order here is both the order on screen and the tab order.
QList<CaixaPagamento> PainelPagamentos::caixasPadrao()
{
    return {{QStringLiteral("edtDinheiro"), QStringLiteral("Dinheiro:"), MeioPagamento::Dinheiro},
            {QStringLiteral("edtCartaoCredito"), QStringLiteral("Cartão Crédito:"), MeioPagamento::Credito},
            {QStringLiteral("edtCartaoDebito"), QStringLiteral("Cartão Débito:"), MeioPagamento::Debito},
            {QStringLiteral("edtCheque"), QStringLiteral("Cheque:"), MeioPagamento::Cheque}};
}

PainelPagamentos::PainelPagamentos(const QList<CaixaPagamento> &caixas, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PainelPagamentos"));
    // The rule with [falta="true"] is more specific than the plain #edtTroco rule, so red wins
    // over green while that property is true.
    setStyleSheet(QStringLiteral(
        "QLabel { font-size: 12pt; }"
        "QLineEdit { font-size: 14pt; padding: 2px 4px; }"
        "#edtTotalaPagar, #edtTroco { font-size: 22pt; font-weight: bold; }"
        "#edtTotalaPagar { color: #1f4e79; }"
        "#edtTroco { color: #0b6e2e; }"
        "#edtTroco[falta=\"true\"] { color: #b3261e; }"
        "#lblTroco, #lblTotalaPagar { font-size: 16pt; font-weight: bold; }"));

    auto *form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);

    edtTotalaPagar = caixaValor(this, QStringLiteral("edtTotalaPagar"));
    auto *lblTotalaPagar = new QLabel(QStringLiteral("Total a Pagar:"), this);
    lblTotalaPagar->setObjectName(QStringLiteral("lblTotalaPagar"));
    form->addRow(lblTotalaPagar, edtTotalaPagar);

    for (const CaixaPagamento &c : caixas) {
        QLineEdit *box = caixaValor(this, c.nome);
        // Kept on the box so that pagamentos() can name it when its text is not a number.
        box->setProperty("nomeNumero", nomeDaCaixa(c.legenda));
        box->setToolTip(dicaDoMeio(c.meio));
        // Only the payment boxes are filtered; the amount due, total and change boxes are not
        // normalised when left.
        box->installEventFilter(this);
        form->addRow(c.legenda, box);
        // Both lists must grow together, since pagamentos(), caixa() and meioDa() match them by
        // index.
        m_caixas << box;
        m_meios << c.meio;
    }

    edtTotal = caixaValor(this, QStringLiteral("edtTotal"));
    form->addRow(QStringLiteral("Total:"), edtTotal);
    edtTroco = caixaValor(this, QStringLiteral("edtTroco"));
    edtTroco->setFocusPolicy(Qt::ClickFocus); // no tab stop
    edtTroco->setToolTip(QStringLiteral("Troco a devolver; negativo (em vermelho) enquanto falta pagar."));
    lblTroco = new QLabel(QStringLiteral("Troco:"), this);
    lblTroco->setObjectName(QStringLiteral("lblTroco"));
    form->addRow(lblTroco, edtTroco);

    QWidget *anterior = nullptr;
    // Links each box to the one before it, ending with the total: Dinheiro, Crédito, Débito,
    // Cheque, Total for the standard boxes.
    for (QWidget *w : m_caixas + QList<QLineEdit *>{edtTotal}) {
        if (anterior)
            setTabOrder(anterior, w);
        anterior = w;
    }
}

void PainelPagamentos::defineDevido(double devido)
{
    // Sums use this value and not the box's text. The total and change boxes are left alone until
    // actAtualizaTotais() runs.
    m_devido = devido;
    edtTotalaPagar->setText(formatoValor(devido));
}

Pagamentos PainelPagamentos::pagamentos() const
{
    // Built afresh on each call, so it reflects text still being typed. The first box that cannot
    // be read ends the call with an exception.
    Pagamentos p(m_devido);
    for (qsizetype i = 0; i < m_caixas.size(); ++i) {
        const QLineEdit *box = m_caixas[i];
        if (!box->text().trimmed().isEmpty()) // an empty box counts 0
            p.soma(m_meios[i], numeroDigitado(box->text(), {box->property("nomeNumero").toString(), true, false}));
    }
    return p;
}

void PainelPagamentos::actAtualizaTotais()
{
    // Throws before anything is written when a box is unreadable, so the totals shown stay as they
    // were. Callers outside normaliza() need their own protection.
    const Pagamentos p = pagamentos();
    edtTotal->setText(formatoValor(p.pago()));
    // With 50,00 due and 30,00 paid the difference is -20,00, captioned "Falta:".
    edtTroco->setText(formatoValor(p.diferenca()));
    lblTroco->setText(p.suficiente() ? QStringLiteral("Troco:") : QStringLiteral("Falta:"));
    // Money still missing stands out in a warning colour; change is shown in green.
    if (edtTroco->property("falta").toBool() == p.suficiente()) {
        edtTroco->setProperty("falta", !p.suficiente());
        // Reached only when the flag and the new state disagree; a flag never set reads as false,
        // nothing missing. Qt does not re-evaluate property selectors by itself, so the style is
        // removed and applied again to change the colour.
        edtTroco->style()->unpolish(edtTroco);
        edtTroco->style()->polish(edtTroco);
    }
    // Emitted on each recalculation that finds no refusal, not just the first, so a connected slot
    // may run repeatedly.
    if (p.recusa().isEmpty())
        Q_EMIT totalCoberto();
}

void PainelPagamentos::zera()
{
    // The stored amount is cleared along with the texts. No recalculation follows, so
    // totalCoberto() is not emitted for an empty panel.
    m_devido = 0;
    for (QLineEdit *e : m_caixas + QList<QLineEdit *>{edtTotalaPagar, edtTotal, edtTroco})
        e->setText(kZero);
}

QLineEdit *PainelPagamentos::caixa(MeioPagamento meio) const
{
    // If two boxes record the same means, the first one is returned.
    const qsizetype i = m_meios.indexOf(meio);
    return i < 0 ? nullptr : m_caixas[i];
}

MeioPagamento PainelPagamentos::meioDa(const QLineEdit *caixa) const
{
    // A box outside the panel gives index -1, for which value() returns a default-constructed
    // means; pass only boxes from caixas(). The cast serves the comparison alone.
    return m_meios.value(m_caixas.indexOf(const_cast<QLineEdit *>(caixa)));
}

void PainelPagamentos::normaliza(QLineEdit *box)
{
    if (m_normalizando) // an error box taking the focus leaves the box again
        return;
    // Raised for the whole protected action, because the error box opens inside it and moves the
    // focus out of the box and back.
    m_normalizando = true;
    const bool feito = executaProtegido([&] {
        // Blank counts as zero; an unreadable text throws here, before setText(), so it stays in
        // the box for correction.
        const double valor = box->text().trimmed().isEmpty() ? 0.0 : numeroDigitado(box->text(), {QStringLiteral("pagamento")});
        // Change comes only out of cash: a card or cheque amount that takes the means other than
        // cash above what is due is refused as a bad amount is.
        if (m_recusaDoTroco && meioDa(box) != MeioPagamento::Dinheiro && valor > 0) {
            // With 100,00 due, 120,00 on a card is refused, while 120,00 in cash passes and gives
            // change. The new value is set into a copy of the current payments, so a refusal
            // changes nothing on screen.
            Pagamentos p = pagamentos();
            p.define(meioDa(box), valor);
            if (const QString recusa = p.recusaDoTroco(); !recusa.isEmpty())
                throw std::runtime_error(recusa.toStdString());
        }
        // Written before the totals are recomputed: if another box then proves unreadable, this
        // one is already normalised, but caixaDeixada() is not emitted.
        box->setText(formatoValor(valor));
        actAtualizaTotais();
    });
    // Lowered before caixaDeixada(), so a slot that moves the focus gets normal handling.
    // totalCoberto() is emitted with the flag still raised, so a box losing the focus through its
    // slot is not normalised at that moment.
    m_normalizando = false;
    if (feito)
        Q_EMIT caixaDeixada(box, meioDa(box));
}

bool PainelPagamentos::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && m_caixas.contains(box)) {
        if (event->type() == QEvent::FocusOut)
            normaliza(box);
        else if (event->type() == QEvent::FocusIn && !m_normalizando) {
            // Whatever brings the focus here (Tab, a click, the window after "faltam …"), what
            // is typed replaces the amount instead of being appended to "0,00". Deferred, so
            // that a click placing the caret does not undo it.
            QTimer::singleShot(0, box, [box] {
                // By the time the timer fires the focus may have moved on; a box destroyed
                // meanwhile cancels the call, being the timer's context.
                if (box->hasFocus())
                    box->selectAll();
            });
            Q_EMIT caixaEntrada(box, meioDa(box));
        }
    }
    // The event is observed, not consumed, so the line edit still does its own focus handling.
    return QWidget::eventFilter(watched, event);
}

// Copies pointers only: the panel keeps ownership and must outlive their use. A means without a
// box leaves its pointer null.
void CaixasPadrao::nomeia(const PainelPagamentos &painel)
{
    edtTotalaPagar = painel.edtTotalaPagar;
    edtDinheiro = painel.caixa(MeioPagamento::Dinheiro);
    edtCartaoCredito = painel.caixa(MeioPagamento::Credito);
    edtCartaoDebito = painel.caixa(MeioPagamento::Debito);
    edtCheque = painel.caixa(MeioPagamento::Cheque);
    edtTotal = painel.edtTotal;
    edtTroco = painel.edtTroco;
    lblTroco = painel.lblTroco;
}

} // namespace tkavlo
