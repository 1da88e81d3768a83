/*
 * Gives the history tests a live main window and the rows that window lists. abre() opens the
 * window for a user read from the database, so it has to come before historico(), which triggers
 * the window's own action, and before empresa(), which changes a company column and then makes the
 * window reload its company data. pedido() writes only to the database and may run before the
 * window exists.
 */
#pragma once
// The demo main window with the history's windows registered, and rows for its lists.
#include "tests/shell/ShellFixture.h"

#include "data/Sql.h"
#include "history/HistoricoVendas.h"
#include "history/RegisterHistory.h"
#include "history/Relatorio.h"
#include "shell/Principal.h"
#include "till/RegisterLookups.h"

#include <QAction>
#include <QTest>

namespace tkavlo::test {

using Kind = ScriptedDialogs::Kind;

class HistoricoFixture : public ShellFixture {
protected:
    void abre(int codUsuario = 1)
    {
        registerLookupForms();
        registerHistoryForms();
        const sql::Row usuario =
            sql::select(db(), QStringLiteral("select * from USUARIOS where COD_USUARIO = ?"), {codUsuario}).value(0);
        principal = std::make_unique<TfrmPrincipal>(db(), usuario);
        principal->show();
        principal->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(principal.get()));
    }
    TfrmHistoricoVendas *historico()
    {
        principal->actHistoricoVendas->trigger();
        return frmHistoricoVendas;
    }
    void TearDown() override
    {
        // The window was built over db(), so it is destroyed before the base fixture tears down.
        principal.reset();
        ShellFixture::TearDown();
    }
    void empresa(const QString &coluna, const QVariant &valor, int cod = 1)
    {
        sql::updateRows(db(), QStringLiteral("GERENCIADOR"), {{coluna, valor}}, {{"COD_GERENCIADOR", cod}});
        principal->atualizaGerenciador();
    }
    // An order of company 1 issued today with one line per value.
    void pedido(int numero, const QList<double> &linhas, int caixa = 1)
    {
        double total = 0;
        int item = 0;
        for (double v : linhas) {
            total += v;
            // The braces evaluate left to right, so SEQUENCIAL still sees the old item while
            // DESCRICAO sees the incremented one. Order 2 with two lines gives 200 and 201,
            // numbered 1 and 2. More than 100 lines would run into the next order's SEQUENCIAL
            // values.
            sql::insertRow(db(), QStringLiteral("PEDIDOS_PRODUTOS"),
                           {{"SEQUENCIAL", numero * 100 + item}, {"COD_GERENCIADOR", 1}, {"COD_PEDIDO", numero},
                            {"NRO_ITEM", ++item}, {"COD_PRODUTO", 1}, {"DESCRICAO", QStringLiteral("ITEM %1").arg(item)},
                            {"UNIDADE", "UN"}, {"QUANTIDADE", 1.0}, {"VALOR_UNITARIO", v}, {"VALOR_TOTAL", v}});
        }
        sql::insertRow(db(), QStringLiteral("PEDIDOS"),
                       {{"SEQUENCIAL", numero}, {"COD_PEDIDO", numero}, {"COD_GERENCIADOR", 1},
                        {"DATA_EMISSAO", QDate::currentDate()}, {"CAIXA", caixa}, {"TOTAL_PEDIDO", total},
                        {"OBSERVACAO_NOME", QStringLiteral("CLIENTE %1").arg(numero)}});
    }

    std::unique_ptr<TfrmPrincipal> principal;
};

} // namespace tkavlo::test
