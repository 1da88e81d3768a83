/*
 * Gives the sale tests a running main window with the sale screen open and lets them work it as a
 * cashier does, by keys sent to its fields. Other helpers change company and product rows and read
 * the stored items back, so a test can compare the grid with the database. A test calls abre
 * first: the key helpers and the item readers use the screen it finds, which is null until then.
 */
#pragma once
#include "tests/shell/ShellFixture.h"

#include "data/Sql.h"
#include "shell/Principal.h"
#include "till/CadNFCe.h"
#include "till/RegisterLookups.h"
#include "till/RegisterSale.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace tkavlo::test {

using Kind = ScriptedDialogs::Kind;

// The demo main window (company 1 unless chosen) with the sale screen opened
// through its "NFC-e" command; prompts scripted.
class SaleFixture : public ShellFixture {
protected:
    void abre(int codUsuario = 1, int empresa = 1)
    {
        abrePrincipal(codUsuario, empresa);
        principal->actNFCe->trigger();
        // The command's effect is read from the global pointer; null means that the command opened
        // no sale screen.
        tela = frmCadNFCe;
        ASSERT_FALSE(tela.isNull());
    }
    // The main window of the company for the user, active, with the sale and look-up windows registered.
    void abrePrincipal(int codUsuario = 1, int empresa = 1)
    {
        // The company and the window registrations are in place before the main window exists, so
        // its commands find both.
        codigo_gerenciador = QString::number(empresa);
        registerLookupForms();
        registerSaleForms();
        // value(0) gives an empty row, not a crash, for a user number that does not exist.
        const sql::Row usuario =
            sql::select(db(), QStringLiteral("select * from USUARIOS where COD_USUARIO = ?"), {codUsuario}).value(0);
        principal = std::make_unique<TfrmPrincipal>(db(), usuario);
        principal->show();
        principal->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(principal.get())) << "focus changes need an active window";
    }
    void TearDown() override
    {
        // The main window goes before the base fixture is taken down, because it was built on that
        // fixture's db().
        principal.reset();
        ShellFixture::TearDown();
    }
    void empresa(const QString &coluna, const QVariant &valor, int cod = 1)
    {
        sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{coluna, valor}}, {{"COD_GERENCIADOR", cod}});
    }
    void produto(int cod, const sql::Row &valores)
    {
        sql::updateRows(db(), QStringLiteral("PRODUTOS"), valores, {{"COD_PRODUTO", cod}});
    }
    // F2 with the CPF answer (empty: unidentified buyer).
    void inicia(const QString &cpf = QString())
    {
        // The answer has to be queued before the key press: the prompt comes up while F2 is still
        // being handled.
        dlg.answerInput(cpf);
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F2);
    }
    // A scanner: the code followed by Enter.
    void escaneia(const QString &codigo)
    {
        QTest::keyClicks(tela->edtCodigoBarras, codigo);
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_Return);
    }
    void quantidade(const QString &q)
    {
        QTest::keyClick(tela->edtCodigoBarras, Qt::Key_F4);
        // Without this the typed digits would join the quantity already in the field.
        tela->edtQuantidade->clear();
        QTest::keyClicks(tela->edtQuantidade, q);
        QTest::keyClick(tela->edtQuantidade, Qt::Key_Return);
    }
    // 0 stands for the screen's current coupon; pass a number to read another one. The company is
    // taken from the screen's sale in both cases.
    QList<sql::Row> itensNoBanco(int cupom = 0)
    {
        if (cupom == 0)
            cupom = tela->venda().codCupom();
        return sql::select(db(), QStringLiteral("select * from CUPOM_ITENS where COD_CUPOM = ? and COD_GERENCIADOR = ? "
                                                "order by COD_ITEM"), {cupom, tela->venda().codGerenciador()});
    }
    QList<int> numerosNoBanco()
    {
        QList<int> n;
        for (const sql::Row &r : itensNoBanco())
            n << r.value("COD_ITEM").toInt();
        return n;
    }
    // In the grid's own row order, while numerosNoBanco sorts by item number. Equal lists
    // therefore show that the grid has the same items in the same order.
    QList<int> numerosNaGrade()
    {
        QList<int> n;
        for (const sql::Row &r : tela->itens())
            n << r.value("COD_ITEM").toInt();
        return n;
    }
    // Counts the rows of the whole table, whatever their company. The name becomes part of the
    // statement's text.
    int contagem(const QString &tabela)
    {
        return sql::scalar(db(), QStringLiteral("select count(*) from %1").arg(tabela)).toInt();
    }

    std::unique_ptr<TfrmPrincipal> principal;
    // Turns null by itself when the screen is destroyed, so it does not dangle after the main
    // window is gone.
    QPointer<TfrmCadNFCe> tela;
};

} // namespace tkavlo::test
