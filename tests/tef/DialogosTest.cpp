/*
 * Drives the TEF dialogs the way an operator does, with key presses, clicks and text changes on
 * their child widgets, then checks the text shown, the selection, the dialog result and whether
 * the window is still open. Settings such as the mask, the options or the waiting time are given
 * before show(), and the answer is read from the form afterwards. The serial form is exercised
 * without being shown: its widgets write into its Device, which is checked after the changes.
 */
#include "tef/TFormExibeMensagem.h"
#include "tef/TFormIncluirPagamento.h"
#include "tef/TFormMenuTEF.h"
#include "tef/TFormObtemCampo.h"
#include "device/TefError.h"
#include "tef/TfrConfiguraSerial.h"

#include "ui/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tkavlo;
using namespace tkavlo::tef;

TEST(TefDialogoMenu, DigitoEscolheComAtalhosTextoPedeOK)
{
    // With UsaTeclasDeAtalho on, a digit both selects and accepts: key 2 moves the selection from
    // index 0 to index 1 and closes the dialog without OK.
    TFormMenuTEF atalhos;
    atalhos.setOpcoes({QStringLiteral("1 - Sim"), QStringLiteral("2 - Não")});
    atalhos.UsaTeclasDeAtalho = true;
    atalhos.show();
    EXPECT_EQ(atalhos.ItemSelecionado(), 0);
    QTest::keyClick(atalhos.lbOpcoes, Qt::Key_2);
    EXPECT_EQ(atalhos.result(), QDialog::Accepted);
    EXPECT_FALSE(atalhos.isVisible());
    EXPECT_EQ(atalhos.ItemSelecionado(), 1);

    // Without shortcuts a letter only moves the selection, here D to "Débito" at index 1; the
    // dialog stays open until OK is clicked.
    TFormMenuTEF texto;
    texto.setOpcoes({QStringLiteral("Crédito"), QStringLiteral("Débito")});
    texto.show();
    QTest::keyClick(texto.lbOpcoes, Qt::Key_D);
    EXPECT_TRUE(texto.isVisible());
    EXPECT_EQ(texto.ItemSelecionado(), 1);
    texto.btOK->click();
    EXPECT_EQ(texto.result(), QDialog::Accepted);

    TFormMenuTEF voltar;
    voltar.setOpcoes({QStringLiteral("A")});
    voltar.show();
    voltar.btVoltar->click();
    EXPECT_EQ(voltar.result(), kResultadoVoltar);
}

TEST(TefDialogoCampo, RegrasDeDigitacaoPorTipoEMascara)
{
    // Each row types teclas into a fresh form and gives both the text shown and the value
    // returned. They differ where formatting is for display only: the currency keys 123456 fill in
    // from the right as "R$ 1.234,56", while the answer is "1234.56", with a dot and no thousands
    // separator.
    const struct {
        TTipoCampo tipo;
        // The "/" of a mask is shown but left out of the answer, and the placeholders cap the
        // length: "@@/@@" keeps four of the five keys 12345.
        const char *mascara;
        // 0 sets no limit, while 3 cuts "abcd" to "abc".
        int maximo;
        const char *teclas;
        const char *mostrado;
        const char *resposta;
    } casos[] = {
        {tcoCurrency, "", 0, "1234", "R$ 12,34", "12.34"},
        {tcoCurrency, "", 0, "123456", "R$ 1.234,56", "1234.56"},
        {tcoDecimal, "", 0, "123456", "1234,56", "1234.56"},
        {tcoAlfa, "", 0, "a1b", "AB", "AB"},
        {tcoAlfaNum, "", 0, "a1b", "A1B", "A1B"},
        {tcoNumeric, "", 0, "a1b2", "12", "12"},
        {tcoString, "", 3, "abcd", "abc", "abc"},
        {tcoString, "**/**", 0, "123", "12/3", "123"},
        {tcoString, "@@/@@", 0, "12345", "12/34", "1234"},
    };
    for (const auto &c : casos) {
        TFormObtemCampo f;
        f.TipoCampo = c.tipo;
        f.setMascara(QLatin1String(c.mascara));
        f.TamanhoMaximo = c.maximo;
        f.show();
        QTest::keyClicks(f.edtResposta, QLatin1String(c.teclas));
        EXPECT_EQ(f.edtResposta->text(), QString::fromUtf8(c.mostrado)) << c.teclas << " " << c.mascara;
        EXPECT_EQ(f.Resposta(), QLatin1String(c.resposta)) << c.teclas << " " << c.mascara;
    }
}

TEST(TefDialogoCampo, TamanhoMinimoRecusaEnterEOK)
{
    ScriptedDialogs dialogos;
    TFormObtemCampo f;
    // No minimum is set directly; the four placeholders of the mask give the 4 in the message
    // below.
    f.setMascara(QStringLiteral("**/**"));
    f.show();
    QTest::keyClicks(f.edtResposta, QStringLiteral("123"));
    // Enter on an incomplete field is refused silently, whereas OK is refused with a message.
    QTest::keyClick(f.edtResposta, Qt::Key_Return);
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(dialogos.shown().isEmpty());
    f.btOK->click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(dialogos.texts(ScriptedDialogs::Kind::Message),
              QStringList{QStringLiteral("O Tamanho Mínimo para este campo e: 4")});
    // The refusals leave "123" in place, so one more digit completes the field and Enter is
    // accepted.
    QTest::keyClick(f.edtResposta, Qt::Key_4);
    EXPECT_EQ(f.edtResposta->text(), QStringLiteral("12/34"));
    QTest::keyClick(f.edtResposta, Qt::Key_Return);
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(f.Resposta(), QStringLiteral("1234"));
}

TEST(TefDialogoMensagem, ContagemFechaSozinhaEUmCliqueAPara)
{
    TFormExibeMensagem sozinha;
    sozinha.setMensagem(QStringLiteral("APROXIME O CARTÃO"));
    sozinha.TempoEspera = 1500;
    sozinha.show();
    // The part second is not rounded up: 1500 ms starts as 1, not 2.
    EXPECT_EQ(sozinha.btOK->text(), QStringLiteral("OK (1)"));
    // The macro keeps the event loop running so that the countdown can fire; 5000 ms is only the
    // upper limit.
    QTRY_VERIFY_WITH_TIMEOUT(!sozinha.isVisible(), 5000);
    EXPECT_EQ(sozinha.result(), QDialog::Accepted);

    TFormExibeMensagem parada;
    parada.TempoEspera = 1200;
    parada.show();
    QTest::mouseClick(parada.lMensagem, Qt::LeftButton);
    EXPECT_EQ(parada.btOK->text(), QStringLiteral("OK"));
    // Waits longer than the 1200 ms of TempoEspera, so a countdown still running would have closed
    // the dialog by now.
    QTest::qWait(1500);
    EXPECT_TRUE(parada.isVisible());
    parada.btOK->click();
    EXPECT_FALSE(parada.isVisible());
}

TEST(TefDialogoIncluirPagamento, ValorDaDireitaEGravarSoComValor)
{
    TFormIncluirPagamento f;
    EXPECT_EQ(f.codigoFormaPagamento(), QStringLiteral("01"));
    EXPECT_EQ(f.cbFormaPagamento->count(), 7);
    EXPECT_EQ(f.cbFormaPagamento->itemText(2), QStringLiteral("03 - Cartão de Crédito"));
    // Text set by code follows the field's rules too: the minus sign is dropped, and btGravar
    // follows the amount, enabled at 12,50 and disabled at 0,00.
    f.edValorPago->setText(QStringLiteral("-12,50"));
    EXPECT_EQ(f.edValorPago->text(), QStringLiteral("12,50"));
    EXPECT_TRUE(f.btGravar->isEnabled());
    f.edValorPago->setText(QStringLiteral("0,00"));
    EXPECT_FALSE(f.btGravar->isEnabled());
    f.show();
    f.edValorPago->setFocus();
    // The letter and the typed comma are ignored; the digits 12345 fill in from the right, the
    // last two as cents.
    QTest::keyClicks(f.edValorPago, QStringLiteral("1a2,345"));
    EXPECT_EQ(f.edValorPago->text(), QStringLiteral("123,45"));
    EXPECT_DOUBLE_EQ(f.valor(), 123.45);
    EXPECT_TRUE(f.btGravar->isEnabled());
}

TEST(TefDialogoSerial, MudancasVaoAoDispositivoEFluxoFicaConsistente)
{
    TfrConfiguraSerial f;
    f.Device.setParamsString(QStringLiteral("BAUD=19200 DATA=7 PARITY=E STOP=2"));
    f.carregar();
    EXPECT_EQ(f.cmbBaudRate->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(f.cmbParity->currentIndex(), 2);
    // The list and the two check boxes show one setting, so a change in one must reach the others:
    // ticking soft flow moves the list to XON/XOFF and unticks hard flow.
    f.cmbHandShaking->setCurrentIndex(DispositivoSerial::hsRTS_CTS);
    EXPECT_TRUE(f.chHardFlow->isChecked());
    f.chSoftFlow->setChecked(true);
    EXPECT_EQ(f.cmbHandShaking->currentIndex(), DispositivoSerial::hsXON_XOFF);
    EXPECT_FALSE(f.chHardFlow->isChecked());
    f.cmbDataBits->setCurrentText(QStringLiteral("8"));
    EXPECT_EQ(f.Device.DataBits, 8);
    // A rate that is not a number throws out of the setter call, and Device keeps the 19200 loaded
    // earlier.
    EXPECT_THROW(f.cmbBaudRate->setCurrentText(QStringLiteral("abc")), TefError);
    EXPECT_EQ(f.Device.Baud, 19200);
}
