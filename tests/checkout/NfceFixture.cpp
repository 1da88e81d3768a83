/*
 * Builds what an NFC-e test runs against: an installation with its database, a company
 * certificate, local settings and a simulated authority. instalacaoNoServidor makes an
 * installation on the shared Firebird server, and NfceInstallation then takes that one or creates
 * its own before prepara equips it. The certificate and the shared server live as long as the
 * process, while each installation on the server gets its own folder. novaVenda rings up sales
 * through SaleEntry, and the small query helpers read back what the code under test left in the
 * database.
 */
#include "NfceFixture.h"

#include "settings/IniFile.h"
#include "engine.hpp"
#include "receipt/TDANFCeReport.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include "checkout/ServiceOverride.h"
#include "data/DatabaseFile.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"
#include "settings/LocalSettings.h"
#include "tests/support/FirebirdServer.h"
#include "data/NumberedInsert.h"
#include "sale/ItemCupom.h"
#include "sale/SaleEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>

#include <filesystem>

namespace tkavlo::test {

namespace teste = fiscal::exchange::teste;
namespace fs = std::filesystem;

namespace {

// The company's e-CNPJ certificate, issued once per process by the test CA (the PIN fits
// the company record's ten characters).
const char *const kSerie = "5A17C0DE01";
const char *const kPin = "pin-demo1";

// The static is filled on the first call, so later installations copy the same file. If issuing
// throws, the static stays unset and the next call tries again.
const fs::path &certificadoDaEmpresa()
{
    static const fs::path pfx = [] {
        const fs::path destino = teste::pastaTemporaria("certificado-empresa") / "empresa.pfx";
        const std::string cnpj = demo::kCnpjEmpresaSimples;
        return teste::emitirCliente(destino, "MERCADINHO BOA VISTA LTDA:" + cnpj,
                                    "otherName:2.16.76.1.3.3;PRINTABLESTRING:" + cnpj, kSerie, 365, kPin);
    }();
    return pfx;
}

} // namespace

// The first call constructs the server and every later call returns the same object, so tests must
// not count on having it to themselves.
FirebirdServer &servidorFirebird()
{
    static FirebirdServer s;
    return s;
}

// The credentials go into this process's environment before the other overload opens a connection.
// A caller that passes its own server to that overload must see to them itself.
std::unique_ptr<TestInstallation> instalacaoNoServidor()
{
    FirebirdServer &fb = servidorFirebird();
    qputenv("ISC_USER", "SYSDBA");  // inherited by the tills the test starts
    qputenv("ISC_PASSWORD", fb.password().toUtf8());
    return instalacaoNoServidor(fb);
}

std::unique_ptr<TestInstallation> instalacaoNoServidor(FirebirdServer &fb)
{
    if (!fb.started())
        throw std::runtime_error("the private Firebird server did not start");
    static int n = 0;
    auto inst = std::make_unique<TestInstallation>(TestInstallation::Database::None);
    // The process id and the counter keep databases apart: the second call in process 4321 gets
    // banco4321-2, even when it names another server.
    const QString pasta = fb.folder() + QStringLiteral("/banco%1-%2/").arg(QCoreApplication::applicationPid()).arg(++n);
    QDir().mkpath(pasta);
    writeDefaultSettings(inst->settingsFile(), pasta);
    const IniFile ini(inst->settingsFile());
    ini.writeString(ini::CaminhoBanco, ini::Server, fb.serverPrefix());
    ini.writeString(ini::CaminhoBanco, ini::Caminho, pasta);
    // The order matters: the database file must exist before the schema is applied, and the tables
    // before the demo rows are loaded.
    createDatabaseFile(fb.serverPrefix() + pasta + QStringLiteral("KAVLO.GDB"));
    applySchema(inst->module().Connection());
    loadDemoData(inst->module().Connection());
    return inst;
}

std::pair<int, QStringList> reconciliaPeloPrograma(const QString &programa)
{
    QProcess p;
    // Errors go straight to the test's own output, so the returned lines hold standard output
    // alone.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(programa, {QStringLiteral("--reconciliar")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)};
}

// The folder and flags are set before printing, and the path is read from the report afterwards. A
// cancelled job prints the event, not the sale's DANFE.
QString gravaDanfeEmPdf(const checkout::NfceDanfeJob &job)
{
    receipt::TDANFCeReport danfe;
    danfe.SetNFeEngine(&job.engine);
    danfe.PathPDF = job.pdfFolder;
    danfe.ViaConsumidor = job.viaConsumidor;
    danfe.NFeCancelada = job.cancelada;
    danfe.Cancelamento = receipt::cancelamentoDoXml(job.procEventoNFe);
    if (job.cancelada)
        danfe.ImprimirEVENTOPDF(&job.documento);
    else
        danfe.ImprimirDANFEPDF(&job.documento);
    return danfe.ArquivoPDF();
}

// m_inst is initialised from *m_propria, so m_propria must stay declared before it in the class.
NfceInstallation::NfceInstallation(const std::string &cenario)
    : m_propria(std::make_unique<TestInstallation>()), m_inst(*m_propria)
{
    prepara(cenario);
}

NfceInstallation::NfceInstallation(TestInstallation &inst, const std::string &cenario) : m_inst(inst)
{
    prepara(cenario);
}

// Runs once per installation: copying the certificate or creating the schema link throws if the
// target already exists.
void NfceInstallation::prepara(const std::string &cenario)
{
    const auto &c = teste::certificados();
    const fs::path home = m_inst.path().toStdString();
    fs::create_directories(home / "Certificados");
    fs::copy_file(certificadoDaEmpresa(), home / "Certificados" / "empresa.pfx");
    fs::create_directory_symlink(teste::pastaSchemas(), home / "Schemas");
    // The row must carry the serial and PIN the certificate was issued with, hence the same
    // constants.
    sql::updateRows(db(), QStringLiteral("GERENCIADOR"),
                    {{"CERTIFICADO_SERIE", QString::fromLatin1(kSerie)}, {"CERTIFICADO_PIN", QString::fromLatin1(kPin)}},
                    {{"COD_GERENCIADOR", demo::kEmpresaSimples}});
    const IniFile ini(m_inst.settingsFile());
    ini.writeString(QStringLiteral("CSC"), QStringLiteral("ID_CSC"), QStringLiteral("1"));
    ini.writeString(QStringLiteral("NFCE"), QStringLiteral("AMBIENTE"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("NFCE"), QStringLiteral("CA_SERVIDORES"),
                    QString::fromStdString((c.pasta / "ca.pem").string()));
    // The simulator starts first because the service addresses written next contain its port.
    m_sim = std::make_unique<teste::ProcessoSimulador>(home / "sim", cenario);
    checkout::gravarServicosComAutoridadeLocal(m_inst.path(), QStringLiteral("RS"), true,
                                               QStringLiteral("https://127.0.0.1:%1/ws").arg(m_sim->porta()));
}

sql::Row NfceInstallation::gerenciador()
{
    return sql::select(db(), QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"),
                       {demo::kEmpresaSimples})
        .first();
}

checkout::NfceLocalSettings NfceInstallation::local() const
{
    return checkout::NfceLocalSettings::read(m_inst.settingsFile(), m_inst.path());
}

// Stores a sale as the till would and returns its number, which an NFC-e can then be issued from.
int NfceInstallation::novaVenda(const QList<ItemVenda> &itens, const QDate &data, const QString &cpf)
{
    const Sessao sessao{db(), gerenciador(), {}, 1, true};
    SaleEntry venda(sessao, TipoDocumento::Cupom);
    venda.inicia(cpf);
    venda.cupom()["DATA_EMISSAO"] = data;
    const sql::Row g = gerenciador();
    for (const auto &i : itens) {
        const sql::Row p = sql::select(db(), QStringLiteral("select * from PRODUTOS where COD_PRODUTO = ?"),
                                       {i.codProduto}).first();
        const sql::Row item = venda.insereItem(itemcupom::doProduto(
            p, g, venda.codCupom(), i.quantidade, i.valorUnitario,
            itemcupom::aliquotaAproximada(db(), p.value("COD_PRODUTO"), p.value("NCM"))));
        // The discount needs the COD_ITEM that insereItem returned, so it follows the insertion;
        // zero or negative means none.
        if (i.desconto > 0)
            venda.aplicaDesconto(item.value("COD_ITEM").toInt(), {i.desconto, false});
    }
    // What the finalisation window stores at show.
    const TotaisDocumento t = venda.totais();
    venda.cupom()["DESCONTO"] = t.desconto;
    // The subtotal is the amount before discount: a total of 18.50 with a discount of 1.50 stores
    // 20.00.
    venda.cupom()["SUBTOTAL"] = t.total + t.desconto;
    venda.cupom()["STATUS"] = 0;
    venda.grava();
    return venda.codCupom();
}

// A null stock converts to 0, so it can't be told from an empty shelf.
double NfceInstallation::estoque(int codProduto)
{
    return sql::scalar(db(), QStringLiteral("select ESTOQUE from PRODUTOS where COD_PRODUTO = ?"), {codProduto})
        .toDouble();
}

int NfceInstallation::contar(const QString &sqlCount, const QVariantList &params)
{
    return sql::scalar(db(), sqlCount, params).toInt();
}

} // namespace tkavlo::test
