#pragma once
// An installation ready to issue NFC-e for demo company 1: demo database, the test
// certificate in Certificados/ with its serial and PIN in the company record, the official
// schemas, travek.ini in homologation and an NFeServicos.ini sending RS to a sefaz-sim.
#include "KitTeste.h"
#include "tests/support/FirebirdServer.h"
#include "tests/support/TestInstallation.h"

#include <gtest/gtest.h>
#include "data/Conecta.h"
#include "checkout/NfceIssue.h"
#include "checkout/NfceSettings.h"
#include "data/Sql.h"

#include <QDate>
#include <QStringList>
#include <QSqlDatabase>

#include <memory>

namespace tkavlo::test {

class FirebirdServer;

// An installation whose demo database lives on a Firebird server, in a folder of its own.
std::unique_ptr<TestInstallation> instalacaoNoServidor(FirebirdServer &fb);

struct ItemVenda {
    int codProduto;
    double quantidade;
    double valorUnitario;
    double desconto = 0;  // an amount, applied as the sale screen's discount
};

class FirebirdServer;

// One private Firebird server per test process, for the scenarios that need one (several
// processes on one database, a database that can be stopped).
FirebirdServer &servidorFirebird();
// An installation whose database (schema and demo data) lives on that server, in a folder of its own.
std::unique_ptr<TestInstallation> instalacaoNoServidor();

// Runs `programa --reconciliar` on the installation of TKAVLO_HOME: its exit code and output lines.
std::pair<int, QStringList> reconciliaPeloPrograma(const QString &programa);
// The DANFE PDF of a road's job (sale or cancelled layout), written by the DANFE component as
// the till writes it.
QString gravaDanfeEmPdf(const checkout::NfceDanfeJob &job);

class NfceInstallation {
public:
    explicit NfceInstallation(const std::string &cenario = "100");
    // Prepares an installation the caller owns (a window fixture's) the same way.
    NfceInstallation(TestInstallation &inst, const std::string &cenario);

    QSqlDatabase db() { return m_inst.module().Connection(); }
    QString home() const { return m_inst.path(); }
    sql::Row gerenciador();
    checkout::NfceLocalSettings local() const;
    fiscal::exchange::teste::ProcessoSimulador &sim() { return *m_sim; }

    // A sale of company 1 rung up by the sale screen's own code (items from the products,
    // discounts, totals as the finalisation stores them at show); its number.
    int novaVenda(const QList<ItemVenda> &itens, const QDate &data = QDate::currentDate(), const QString &cpf = {});
    double estoque(int codProduto);
    int contar(const QString &sqlCount, const QVariantList &params = {});

private:
    void prepara(const std::string &cenario);

    std::unique_ptr<TestInstallation> m_propria;
    TestInstallation &m_inst;
    std::unique_ptr<fiscal::exchange::teste::ProcessoSimulador> m_sim;
};

// A test on the shared private Firebird server with a fresh demo installation and sefaz-sim
// authorising (cenário "100"); skipped, explicitly, where no server can run.
class NfceNoServidor : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!FirebirdServer::available())
            GTEST_SKIP() << "sem servidor Firebird";
        base = instalacaoNoServidor();
        inst = std::make_unique<NfceInstallation>(*base, "100");
    }

    std::unique_ptr<TestInstallation> base;
    std::unique_ptr<NfceInstallation> inst;
};

} // namespace tkavlo::test
