/*
 * Drives the payment panel with real focus changes and key presses and checks the amounts,
 * captions and signals that result. The fixture shows a panel of four boxes with 80 due and writes
 * its three signals as strings into one list, so a test can compare a whole course of events,
 * order included. Amounts go in through a helper that leaves the box with Tab, because formatting,
 * reporting and the "box left" signal belong to leaving the box. Error messages are collected by
 * the scripted dialogs and do not wait for an answer.
 */
#include "ui/ScriptedDialogs.h"
#include "ui/PainelPagamentos.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace tkavlo::test {
namespace {

using Kind = ScriptedDialogs::Kind;

// A panel with captions and means of its own (as the second finalisation layout has them),
// shown in an active window so that focus changes happen.
class PainelPagamentosTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        painel.show();
        painel.activateWindow();
        // A fatal failure here keeps the test body from running, so no test goes on with focus
        // changes that never arrive.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&painel));
        painel.defineDevido(80);
        // Connected after the panel is shown and the amount due is set: the list holds only what
        // the test itself brings about.
        QObject::connect(&painel, &PainelPagamentos::caixaEntrada, [this](QLineEdit *c, MeioPagamento m) {
            eventos << QStringLiteral("entra %1 %2").arg(c->objectName(), codigoTPag(m));
        });
        // Records the text as it stands when the signal goes out. "50" typed and "50,00" recorded
        // means the box was formatted before the signal.
        QObject::connect(&painel, &PainelPagamentos::caixaDeixada, [this](QLineEdit *c, MeioPagamento m) {
            eventos << QStringLiteral("sai %1 %2 %3").arg(c->objectName(), codigoTPag(m), c->text());
        });
        QObject::connect(&painel, &PainelPagamentos::totalCoberto, [this] { eventos << QStringLiteral("coberto"); });
    }
    // Null when no box has that name; the callers use the result unchecked, so a renamed box
    // crashes the test.
    QLineEdit *caixa(const char *nome) { return painel.findChild<QLineEdit *>(QString::fromLatin1(nome)); }
    void paga(QLineEdit *box, const QString &valor)
    {
        box->setFocus();
        box->setText(valor);
        // setText alone leaves the amount as mere text; it is the Tab that makes the panel take it
        // over.
        QTest::keyClick(box, Qt::Key_Tab);
    }

    // Declared before the panel, so it exists before the panel does and is destroyed after it.
    ScriptedDialogs dlg;
    PainelPagamentos painel{{{QStringLiteral("edtDinheiro"), QStringLiteral("Dinheiro:"), MeioPagamento::Dinheiro},
                             {QStringLiteral("edtPagto01"), QStringLiteral("Pagto 01:"), MeioPagamento::Credito},
                             {QStringLiteral("edtPagto02"), QStringLiteral("Pagto 02:"), MeioPagamento::Debito},
                             {QStringLiteral("edtPagto03"), QStringLiteral("Pagto 03:"), MeioPagamento::Pix}}};
    QStringList eventos;
};

TEST_F(PainelPagamentosTest, BoxesRecordTheirOwnMeansInTabOrder)
{
    EXPECT_EQ(painel.edtTotalaPagar->text(), QStringLiteral("80,00"));
    QStringList legendas;
    for (QLabel *l : painel.findChildren<QLabel *>())
        legendas << l->text();
    for (const char *legenda : {"Total a Pagar:", "Dinheiro:", "Pagto 01:", "Pagto 02:", "Pagto 03:", "Total:", "Troco:"})
        EXPECT_TRUE(legendas.contains(QString::fromUtf8(legenda))) << legenda;

    // "Pagto 01:" does not say what it records: the box does, in its tip.
    EXPECT_EQ(caixa("edtPagto01")->toolTip(), QStringLiteral("Pagamento com cartão de crédito"));
    EXPECT_EQ(caixa("edtPagto03")->toolTip(), QStringLiteral("Pagamento instantâneo (PIX)"));

    paga(caixa("edtDinheiro"), QStringLiteral("50"));
    EXPECT_EQ(painel.focusWidget(), caixa("edtPagto01")) << "Tab goes to the next payment box";
    // 50 + 30,50 = 80,50 against 80 due, which gives the change of 0,50 checked below.
    paga(caixa("edtPagto03"), QStringLiteral("30,5"));
    EXPECT_EQ(painel.focusWidget(), painel.edtTotal) << "after the last box comes Total, never the change";
    // Tab out of the cash box enters edtPagto01, which is left untouched as 0,00. edtPagto02 is
    // missing because the focus jumps straight to edtPagto03. "coberto" comes once the sum passes
    // 80, before that box's own "sai".
    EXPECT_EQ(eventos, (QStringList{"entra edtDinheiro 01", "sai edtDinheiro 01 50,00", "entra edtPagto01 03",
                                    "sai edtPagto01 03 0,00", "entra edtPagto03 17", "coberto", "sai edtPagto03 17 30,50"}));

    const Pagamentos p = painel.pagamentos();
    EXPECT_DOUBLE_EQ(p.valor(MeioPagamento::Dinheiro), 50);
    EXPECT_DOUBLE_EQ(p.valor(MeioPagamento::Pix), 30.5);
    EXPECT_DOUBLE_EQ(p.valor(MeioPagamento::Credito), 0);
    EXPECT_EQ(painel.caixa(MeioPagamento::Pix), caixa("edtPagto03"));
    // No box of this panel records Cheque, so the look-up by means gives null and not some other
    // box.
    EXPECT_EQ(painel.caixa(MeioPagamento::Cheque), nullptr);
    EXPECT_EQ(painel.edtTotal->text(), QStringLiteral("80,50"));
    EXPECT_EQ(painel.lblTroco->text(), QStringLiteral("Troco:"));
    EXPECT_EQ(painel.edtTroco->text(), QStringLiteral("0,50"));

    painel.zera();
    for (QLineEdit *e : painel.findChildren<QLineEdit *>())
        EXPECT_EQ(e->text(), QStringLiteral("0,00")) << e->objectName().toStdString();
}

TEST_F(PainelPagamentosTest, TextThatIsNoNumberIsReportedAndKept)
{
    // The decimal sign is a comma, so a point makes the text no number. It stays in the box as
    // typed.
    paga(caixa("edtPagto02"), QStringLiteral("12.50"));
    EXPECT_EQ(caixa("edtPagto02")->text(), QStringLiteral("12.50"));
    EXPECT_EQ(dlg.texts(Kind::Error).size(), 1);
    EXPECT_FALSE(eventos.contains(QStringLiteral("sai edtPagto02 04 12.50"))) << "no box-left step for a bad amount";

    // 12,50 - 80 = -67,50: the shortfall is shown as a negative amount and the caption changes
    // with it.
    paga(caixa("edtPagto02"), QStringLiteral("12,5"));
    EXPECT_EQ(painel.lblTroco->text(), QStringLiteral("Falta:"));
    EXPECT_EQ(painel.edtTroco->text(), QStringLiteral("-67,50"));
}

TEST_F(PainelPagamentosTest, AFocusedBoxIsTypedOverAndWhatIsMissingStandsOut)
{
    paga(caixa("edtDinheiro"), QStringLiteral("50"));
    ASSERT_EQ(painel.lblTroco->text(), QStringLiteral("Falta:"));
    EXPECT_EQ(painel.edtTroco->text(), QStringLiteral("-30,00"));
    // Kept while 30,00 is missing, to compare with the colour once the sum is covered.
    const QColor corDaFalta = painel.edtTroco->palette().color(QPalette::Text);

    // The window puts the focus in a box itself after "faltam …": typing replaces the 0,00.
    QLineEdit *credito = caixa("edtPagto01");
    // QLineEdit selects its text by itself when reached with Tab, but not for this reason, so the
    // selection checked below must come from the panel.
    credito->setFocus(Qt::OtherFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(credito->selectedText(), QStringLiteral("0,00"));
    QTest::keyClicks(credito, QStringLiteral("30"));
    // Still unformatted: the amount is only rewritten when the box is left.
    EXPECT_EQ(credito->text(), QStringLiteral("30"));
    QTest::keyClick(credito, Qt::Key_Tab);

    // 50 + 30 = 80 leaves a difference of exactly zero, which counts as change and not as a
    // shortfall.
    EXPECT_EQ(painel.lblTroco->text(), QStringLiteral("Troco:"));
    EXPECT_EQ(painel.edtTroco->text(), QStringLiteral("0,00"));
    EXPECT_NE(painel.edtTroco->palette().color(QPalette::Text), corDaFalta) << "change and shortfall look alike";
}

} // namespace
} // namespace tkavlo::test
