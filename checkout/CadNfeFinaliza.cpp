/*
 * Payment window that closes the sale held by the open sale window. On first show it copies the
 * total due, recalculates and stores the coupon's totals, and puts the cashier in the cash box.
 * Whenever a payment box loses focus its text is normalised and the total and change are worked
 * out again. Finishing recalculates once more, takes the road chosen by TIPO_CUPOM, and, if that
 * succeeded, resets both windows and closes. The boxes themselves hold the payment state: the
 * methods read amounts back from their text, in whole cents.
 */
#include "CadNfeFinaliza.h"
#include "till/Protegido.h"
#include "EstradaNFCe.h"
#include "SaleBookkeeping.h"

#include "app/IniFile.h"
#include "app/InstallFolder.h"
#include "app/LocalSettings.h"
#include "data/DbError.h"
#include "data/SaleTotals.h"
#include "shell/Dialogs.h"
#include "shell/KeyboardHelpers.h"
#include "shell/Principal.h"
#include "till/CadNFCe.h"
#include "till/Formats.h"
#include "till/NumeroDigitado.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tkavlo {

// A QPointer turns null by itself when the window is destroyed, so holders can test it before use.
QPointer<TfrmCadNfeFinaliza> frmCadNfeFinaliza;

namespace {

// The text of a box with no amount: used at creation, for an emptied payment box and on reset.
const QString kZero = QStringLiteral("0,00");

QLineEdit *caixaValor(QWidget *parent, const char *nome)
{
    auto *e = new QLineEdit(kZero, parent);
    // The style sheet in montaTela selects boxes by this name, as in #edtTroco, so renaming one
    // here loses its style.
    e->setObjectName(QString::fromLatin1(nome));
    e->setAlignment(Qt::AlignRight);
    e->setMinimumWidth(190);
    return e;
}

// Amount of a box in cents; an empty box counts 0.
long long centavos(const QLineEdit *box, const QString &nome, bool aceitaNegativo = false)
{
    if (box->text().trimmed().isEmpty())
        return 0;
    // Rounded, not truncated: 0.29 * 100.0 is slightly below 29 in binary floating point and would
    // otherwise become 28 cents.
    return std::llround(numeroDigitado(box->text(), {nome, true, aceitaNegativo}) * 100.0);
}

QString textoCentavos(long long c)
{
    return formatoValor(double(c) / 100.0);
}

} // namespace

// Refuses to exist without an open sale window, since FormShow uses m_venda unchecked. That window
// may still go away later, which is why the click, the reset and the close test the pointer again.
TfrmCadNfeFinaliza::TfrmCadNfeFinaliza(TfrmPrincipal &principal)
    : QWidget(&principal), m_principal(principal), m_venda(frmCadNFCe)
{
    if (m_venda.isNull())
        throw std::runtime_error("A tela de venda não está aberta.");
    setObjectName(QStringLiteral("frmCadNfeFinaliza"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Venda"));
    montaTela();
}

void TfrmCadNfeFinaliza::montaTela()
{
    setStyleSheet(QStringLiteral(
        "#frmCadNfeFinaliza { background: #eef2f6; }"
        "#lblInformacoes { background: #1f4e79; color: white; font-size: 13pt; font-weight: bold; padding: 6px; }"
        "QLabel { font-size: 12pt; }"
        "QLineEdit { font-size: 14pt; padding: 2px 4px; }"
        "#edtTotalaPagar, #edtTroco { font-size: 22pt; font-weight: bold; }"
        "#edtTotalaPagar { color: #1f4e79; }"
        "#edtTroco { color: #0b6e2e; }"
        "#lblTroco, #lblTotalaPagar { font-size: 16pt; font-weight: bold; }"
        "QPushButton { font-size: 12pt; font-weight: bold; min-height: 40px; min-width: 160px; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"));

    auto *titulo = new QLabel(QStringLiteral("Informações do Pagamento"), this);
    titulo->setObjectName(QStringLiteral("lblInformacoes"));
    titulo->setAlignment(Qt::AlignCenter);

    edtTotalaPagar = caixaValor(this, "edtTotalaPagar");
    edtDinheiro = caixaValor(this, "edtDinheiro");
    edtCartaoCredito = caixaValor(this, "edtCartaoCredito");
    edtCartaoDebito = caixaValor(this, "edtCartaoDebito");
    edtCheque = caixaValor(this, "edtCheque");
    edtTotal = caixaValor(this, "edtTotal");
    edtTroco = caixaValor(this, "edtTroco");
    edtTroco->setFocusPolicy(Qt::ClickFocus); // no tab stop
    lblTroco = new QLabel(QStringLiteral("Troco:"), this);
    lblTroco->setObjectName(QStringLiteral("lblTroco"));
    auto *lblTotalaPagar = new QLabel(QStringLiteral("Total a Pagar:"), this);
    lblTotalaPagar->setObjectName(QStringLiteral("lblTotalaPagar"));

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);
    form->addRow(lblTotalaPagar, edtTotalaPagar);
    form->addRow(QStringLiteral("Dinheiro:"), edtDinheiro);
    form->addRow(QStringLiteral("Cartão Crédito:"), edtCartaoCredito);
    form->addRow(QStringLiteral("Cartão Débito:"), edtCartaoDebito);
    form->addRow(QStringLiteral("Cheque:"), edtCheque);
    form->addRow(QStringLiteral("Total:"), edtTotal);
    form->addRow(lblTroco, edtTroco);

    btnVoltar = new QPushButton(QStringLiteral("&Voltar (ESC)"), this);
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnFinalizar = new QPushButton(QStringLiteral("&Finalizar (F8)"), this);
    btnFinalizar->setObjectName(QStringLiteral("btnFinalizar"));
    // Going back is a plain close: closeEvent returns to the sale window, and the sale is not
    // reset.
    connect(btnVoltar, &QPushButton::clicked, this, &QWidget::close);
    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmCadNfeFinaliza::btnFinalizarClick);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnVoltar);
    botoes->addStretch();
    botoes->addWidget(btnFinalizar);

    MemoResp = new QPlainTextEdit(this);
    MemoResp->setObjectName(QStringLiteral("MemoResp"));
    MemoResp->setReadOnly(true);
    MemoResp->setMaximumHeight(110);

    auto *corpo = new QVBoxLayout;
    corpo->setContentsMargins(24, 14, 24, 14);
    corpo->setSpacing(12);
    corpo->addLayout(form);
    corpo->addLayout(botoes);
    corpo->addWidget(MemoResp);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);
    raiz->addWidget(titulo);
    raiz->addLayout(corpo);

    // The chain starts at cash, since that is where typing begins, and puts the total due last.
    // edtTroco is left out because it takes focus by click alone.
    setTabOrder(edtDinheiro, edtCartaoCredito);
    setTabOrder(edtCartaoCredito, edtCartaoDebito);
    setTabOrder(edtCartaoDebito, edtCheque);
    setTabOrder(edtCheque, edtTotal);
    setTabOrder(edtTotal, btnVoltar);
    setTabOrder(btnVoltar, btnFinalizar);
    setTabOrder(btnFinalizar, MemoResp);
    setTabOrder(MemoResp, edtTotalaPagar);

    // Just the four boxes the cashier pays with are watched; eventFilter treats each watched line
    // edit as a payment, so do not add the total or change boxes here.
    for (QLineEdit *e : {edtDinheiro, edtCartaoCredito, edtCartaoDebito, edtCheque})
        e->installEventFilter(this);
    EnterMovesFocus::install(this);
    // Must follow the layout and style set-up, on which sizeHint depends. The width is at least
    // 520; the height is whatever the contents need.
    setFixedSize(sizeHint().expandedTo(QSize(520, 0)));
}

// The result matters to btnFinalizarClick, which resets the sale on true alone.
bool TfrmCadNfeFinaliza::protegido(const std::function<void()> &acao)
{
    return executaProtegido(acao);
}

void TfrmCadNfeFinaliza::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Inside an MDI area the parent is the subwindow frame, and it is the frame that has to be
    // sized and moved.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        // Fixed size, centred.
        sub->adjustSize();
        if (QMdiArea *mdi = sub->mdiArea())
            sub->move((mdi->viewport()->width() - sub->width()) / 2, (mdi->viewport()->height() - sub->height()) / 2);
    }
    // A window can receive several show events. Running FormShow again would reload the total and
    // move the focus in the middle of a payment. The flag is set before the call, so a failed
    // FormShow is not repeated either.
    if (m_mostrada)
        return;
    m_mostrada = true;
    protegido([this] { FormShow(); });
}

void TfrmCadNfeFinaliza::FormShow()
{
    TfrmCadNFCe &venda = *m_venda;
    m_codCupom = venda.lblCupom->text();
    edtTotalaPagar->setText(venda.lblTotal->text());
    VendaCupom &cupom = venda.venda();
    // The totals are summed anew from the stored items, so the coupon row is up to date before
    // payment starts. A sale without an open coupon has no row to write.
    if (cupom.aberta()) {
        const CupomTotals t = sumCupomItens(m_principal.qryTemp(), cupom.codGerenciador(), cupom.codCupom());
        sql::Row &row = cupom.cupom();
        row["VALOR_TOTAL"] = t.valorTotal;
        row["DESCONTO"] = t.desconto;
        // Item totals are net of their discounts: the subtotal is the gross amount.
        row["SUBTOTAL"] = double(std::llround((t.valorTotal + t.desconto) * 100.0)) / 100.0;
        row["STATUS"] = 0;
        cupom.grava();
    }
    // Has to come before the cash box gets the focus: with nothing due, the recalculation moves
    // the focus to btnFinalizar.
    actAtualizaTotais();
    // The cashier types the amount straight away: it replaces the "0,00" instead of joining it.
    edtDinheiro->setFocus();
    edtDinheiro->selectAll();
}

// Works in whole cents so that sums and the comparison are exact. With 25,50 due, 20,00 in cash
// and 10,00 on debit, 3000 - 2550 leaves 450 cents of change and the label says "Troco:". With the
// cash alone the difference is -550 and the label says "Falta:".
void TfrmCadNfeFinaliza::actAtualizaTotais()
{
    const long long pago = centavos(edtDinheiro, QStringLiteral("Dinheiro")) +
                           centavos(edtCartaoCredito, QStringLiteral("Cartão Crédito")) +
                           centavos(edtCartaoDebito, QStringLiteral("Cartão Débito")) +
                           centavos(edtCheque, QStringLiteral("Cheque"));
    edtTotal->setText(textoCentavos(pago));
    // Negative values are accepted here, unlike in the payment boxes above.
    const long long devido = centavos(edtTotalaPagar, QStringLiteral("Total a Pagar"), true);
    const long long totalPago = centavos(edtTotal, QStringLiteral("Total"), true);
    edtTroco->setText(textoCentavos(totalPago - devido));
    // An exact payment counts as paid, with zero change.
    if (devido <= totalPago) {
        lblTroco->setText(QStringLiteral("Troco:"));
        // Moving the focus can send FocusOut to another payment box while one is still being
        // normalised; m_normalizando stops that inner call.
        btnFinalizar->setFocus();
    } else {
        lblTroco->setText(QStringLiteral("Falta:"));
    }
}

// Rewrites what was typed in the standard format, turning an empty box into "0,00", then refreshes
// total and change. Called by eventFilter when the box loses focus.
void TfrmCadNfeFinaliza::normalizaPagamento(QLineEdit *box)
{
    // Recalculating moves the focus, which would bring control back here through eventFilter.
    if (m_normalizando)
        return;
    m_normalizando = true;
    protegido([&] {
        if (box->text().trimmed().isEmpty())
            box->setText(kZero);
        else
            box->setText(formatoValor(numeroDigitado(box->text(), {QStringLiteral("pagamento")})));
        actAtualizaTotais();
    });
    // Reached when protegido returns normally; while the flag stays set, no payment box is
    // normalised.
    m_normalizando = false;
}

bool TfrmCadNfeFinaliza::eventFilter(QObject *watched, QEvent *event)
{
    // The event is observed, not consumed: the base filter lets it through, so the line edit still
    // does its own focus handling.
    if (event->type() == QEvent::FocusOut)
        if (auto *box = qobject_cast<QLineEdit *>(watched))
            normalizaPagamento(box);
    return QWidget::eventFilter(watched, event);
}

// Turns the boxes into the sale data for an NFC-e. Amounts pass through centavos first, so each
// one is a whole number of cents divided by 100.
checkout::NfceSale TfrmCadNfeFinaliza::vendaNfce() const
{
    using checkout::MeioPagamento;
    checkout::NfceSale venda;
    venda.codGerenciador = m_venda->venda().codGerenciador();
    venda.codCupom = m_venda->venda().codCupom();
    venda.totalAPagar = centavos(edtTotalaPagar, QStringLiteral("Total a Pagar"), true) / 100.0;
    const struct {
        QLineEdit *caixa;
        const char *nome;
        MeioPagamento meio;
    } caixas[] = {{edtDinheiro, "Dinheiro", MeioPagamento::Dinheiro},
                  {edtCheque, "Cheque", MeioPagamento::Cheque},
                  {edtCartaoCredito, "Cartão Crédito", MeioPagamento::CartaoCredito},
                  {edtCartaoDebito, "Cartão Débito", MeioPagamento::CartaoDebito}};
    // Boxes at zero yield no payment entry: 50,00 in cash and nothing else gives a single Dinheiro
    // entry of 50.0. The names are UTF-8 literals with accents, hence fromUtf8.
    for (const auto &[caixa, nome, meio] : caixas)
        if (const long long c = centavos(caixa, QString::fromUtf8(nome)); c > 0)
            venda.pagamentos.append({meio, c / 100.0});
    venda.troco = centavos(edtTroco, QStringLiteral("Troco"), true) / 100.0;
    return venda;
}

// The change is taken as the text shown in its box, so the totals must be current; finaliza sees
// to that before printing.
DadosRecibo TfrmCadNfeFinaliza::dadosRecibo() const
{
    return {m_principal.gerenciador(), m_venda->venda().cupom(), m_venda->itens(), edtTroco->text(),
            m_venda->lblCPF->text()};
}

void TfrmCadNfeFinaliza::btnFinalizarClick()
{
    // The sale window may have been closed while this one stayed open.
    if (m_venda.isNull())
        return;
    // If the action did not succeed, the boxes keep their amounts and the cashier can try again.
    if (protegido([this] { finaliza(); }))
        reinicia();
}

void TfrmCadNfeFinaliza::finaliza()
{
    actAtualizaTotais(); // the change written and printed is that of the boxes as they are now
    // Written before the switch, so the hand-off file gets the change whatever the coupon type.
    IniFile(InstallFolder::handOffFile()).writeString(ini::Finaliza, ini::Troco, edtTroco->text());
    QSqlDatabase db = m_principal.qryTemp();
    VendaCupom &venda = m_venda->venda();
    switch (m_principal.campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt()) {
    case 0:
        // Printing comes first: if it throws, concluirCupom is not reached and the sale is not
        // booked by this branch.
        recibos().pprCupom(dadosRecibo());
        checkout::SaleBookkeeping(db).concluirCupom(venda.codGerenciador(), venda.codCupom(),
                                                    venda.cupom().value("VALOR_TOTAL").toDouble());
        break;
    case 1:
        finalizaNFCe();
        break;
    case 2:
        dialogs().message(QString::number(m_venda->itens().size()));
        recibos().pprCupomA4(dadosRecibo());
        break;
    default:
        break;
    }
}

void TfrmCadNfeFinaliza::finalizaNFCe()
{
    // Clears the text left by an earlier attempt before the new one starts.
    MemoResp->clear();
    // The sale is concluded once the road returns: a printing failure after the outcome was
    // recorded is reported as such, and both windows are reset all the same.
    const QString erroImpressao = criaEstradaNFCe()->emite(*this);
    if (!erroImpressao.isEmpty())
        dialogs().error(erroImpressao);
}

// Runs after a successful finish. close() comes last because closeEvent then hands the screen back
// to a sale window that has already been reset.
void TfrmCadNfeFinaliza::reinicia()
{
    for (QLineEdit *e : {edtTotalaPagar, edtDinheiro, edtCartaoCredito, edtCartaoDebito, edtCheque, edtTotal, edtTroco})
        e->setText(kZero);
    if (m_venda)
        m_venda->reiniciaVenda();
    close();
}

// Shared by the back button and the end of a sale. It brings the sale window forward, maximised,
// with the barcode box focused so the next item can be scanned at once. If that window is gone,
// the close simply goes ahead.
void TfrmCadNfeFinaliza::closeEvent(QCloseEvent *event)
{
    if (m_venda) {
        m_venda->Label7->clear();
        m_principal.CriaForm(QStringLiteral("frmCadNFCe"));
        if (auto *venda = qobject_cast<QMdiSubWindow *>(m_venda->parentWidget()); venda && !venda->isMaximized())
            venda->showMaximized();
        m_venda->edtCodigoBarras->setFocus();
    }
    QWidget::closeEvent(event);
}

} // namespace tkavlo
