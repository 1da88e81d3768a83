// The sale around the NFC-e road under the faults a shop meets: a receipt that cannot be
// written, another company's product, broken settings, leftovers of a killed run, amounts that
// round to nothing. Sales go through `tkavlo --vender`'s own code (in this process: the
// embedded engine owns the database file) against sefaz-sim. After every row each sale left in
// the database is concluded and booked exactly once (one cash-flow entry, its stock), and no
// receipt stands for a sale that was not booked.
#include <gtest/gtest.h>

#include "NfceFixture.h"
#include "app/StartUpChecks.h"
#include "app/VendaHeadless.h"
#include "checkout/EmissaoNfce.h"
#include "checkout/EstradaNfce.h"
#include "data/DemoData.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>

#include <functional>

#include <unistd.h>

using namespace tkavlo;
using tkavlo::test::NfceInstallation;

namespace {

const int kEmpresa = demo::kEmpresaSimples;

// One installation with its own database, settings and simulator, plus the stock as it was before
// any sale. confereVendasLancadasUmaVez() measures stock movement against that snapshot, so a row
// of the table must sell only through this object.
struct Cenario {
    NfceInstallation inst{"100"};
    QMap<int, double> estoqueInicial;

    Cenario()
    {
        registerNfceRoad({});
        for (const sql::Row &p : sql::select(inst.db(), "select COD_PRODUTO, ESTOQUE from PRODUTOS"))
            estoqueInicial[p.value("COD_PRODUTO").toInt()] = p.value("ESTOQUE").toDouble();
    }
    // The body runs before `inst` is destroyed, so the road set up by the constructor is cleared
    // while the installation still exists.
    ~Cenario() { setEstradaNfce({}); }

    void tipoCupom(int tipo)
    {
        sql::updateRows(inst.db(), "GERENCIADOR", {{"TIPO_CUPOM", tipo}}, {{"COD_GERENCIADOR", kEmpresa}});
    }
    void ini(const QString &secao, const QString &chave, const QString &valor)
    {
        IniFile(inst.home() + "/travek.ini").writeString(secao, chave, valor);
    }
    // One sale of company 1 through --vender's code: the exit code and the JSON answer.
    std::pair<int, QJsonObject> vende(const QString &itens, const QString &pagamentos)
    {
        // `itens` and `pagamentos` are pasted inside the brackets as they are, so a caller can
        // pass several JSON objects separated by commas, as the debit and cash case does. Both go
        // in through one arg() call, which does not look for place markers in the inserted text.
        const QByteArray roteiro = QStringLiteral(R"({"empresa": 1, "usuario": "CAIXA", "cpf": "", "itens": [%1],
                                                      "pagamentos": [%2]})")
                                       .arg(itens, pagamentos)
                                       .toUtf8();
        const ResultadoVender r = vender(inst.db(), RoteiroVenda::ler(roteiro), QStringLiteral("caixa"));
        return {r.codigoSaida(), QJsonDocument::fromJson(r.json()).object()};
    }
    // Counts the sales of all companies, so it also notices one stored under the wrong company.
    int cupons() { return inst.contar("select count(*) from CUPOM"); }
    QString pastaRecibos() const
    {
        return inst.home() + "/Recibos/" + QDate::currentDate().toString("yyyyMM");
    }
};

// Each sale stored is concluded and booked once; the stock moved by exactly the items of the
// booked sales; every receipt PDF belongs to a booked sale.
void confereVendasLancadasUmaVez(Cenario &c)
{
    QSqlDatabase db = c.inst.db();
    QMap<int, double> baixa;
    for (const sql::Row &v : sql::select(db, "select COD_CUPOM from CUPOM where COD_GERENCIADOR = ?", {kEmpresa})) {
        const int cupom = v.value("COD_CUPOM").toInt();
        // Must be exactly one: 0 is a sale stored but not booked, 2 a sale booked twice.
        EXPECT_EQ(c.inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                                {QStringLiteral("Venda Cupom Nº:%1").arg(cupom)}),
                  1)
            << "cash flow of sale " << cupom;
        for (const sql::Row &i : sql::select(db, "select * from CUPOM_ITENS where COD_GERENCIADOR = ? and COD_CUPOM = ?",
                                             {kEmpresa, cupom}))
            baixa[i.value("COD_PRODUTO").toInt()] += i.value("QUANTIDADE").toDouble();
    }
    // Goes through the whole snapshot, not just what was sold. A product missing from `baixa`
    // counts as 0, so its stock must not have moved. After two sales of one café each, the café
    // must be down by exactly 2.
    for (auto it = c.estoqueInicial.cbegin(); it != c.estoqueInicial.cend(); ++it)
        EXPECT_NEAR(it.value() - c.inst.estoque(it.key()), baixa.value(it.key()), 1e-6) << "stock of product " << it.key();
    // Searches the month folders too. The pattern needs a name starting with "recibo-", so the
    // dotted temporary files are not taken for receipts, and a missing folder simply gives nothing
    // to check.
    QDirIterator recibos(c.inst.home() + "/Recibos", {"recibo-*.pdf"}, QDir::Files, QDirIterator::Subdirectories);
    while (recibos.hasNext()) {
        const QString nome = QFileInfo(recibos.next()).completeBaseName();  // recibo-<empresa>-<cupom>
        // section('-', 2) takes what follows the second dash: "recibo-1-2" gives sale "2".
        EXPECT_EQ(c.inst.contar("select count(*) from FLUXO_DE_CAIXA where COMPLEMENTO = ?",
                                {QStringLiteral("Venda Cupom Nº:%1").arg(nome.section('-', 2))}),
                  1)
            << "receipt of a sale not booked: " << nome.toStdString();
    }
}

// A process id that no process holds any more.
qint64 pidMorto()
{
    QProcess p;
    p.start("true", {});
    p.waitForFinished();
    // processId() returns 0 once the process is no longer running, and 999999 is then used as the
    // id.
    return p.processId() > 0 ? p.processId() : 999999;
}

// One row of the table: `nome` labels its failures and `passos` does the selling and its own
// checks in a fresh Cenario. The booking check that follows is common to all rows and need not be
// repeated in them.
struct Linha {
    const char *nome;
    std::function<void(Cenario &)> passos;
};

// Fragments for Cenario::vende(), with amounts as text and a decimal comma. The café costs 18,90,
// so the 20,00 in cash covers one.
const QString kCafe = R"({"codigo": "7891000000014", "quantidade": "1"})";
const QString kDinheiro20 = R"({"forma": "dinheiro", "valor": "20,00"})";

const Linha kLinhas[] = {
    {"recibo que não pode ser gravado: a venda já está lançada",
     [](Cenario &c) {
         // With type 0 the sale is answered as "recibo"; the last sale of this table leaves the
         // setting alone and is answered as "autorizada".
         c.tipoCupom(0);
         // The receipt's folder cannot be created (a file stands in its way), as when the
         // till is killed between the receipt and the booking: the booking comes first.
         QFile bloqueio(c.inst.home() + "/Recibos");
         ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
         bloqueio.close();
         const auto [codigo, json] = c.vende(kCafe, kDinheiro20);
         // The exit code is still 0 because the sale itself went through; only the message tells
         // that the receipt failed.
         EXPECT_EQ(codigo, 0) << QJsonDocument(json).toJson().toStdString();
         EXPECT_EQ(json.value("situacao").toString(), "recibo");
         EXPECT_TRUE(json.value("mensagem").toString().startsWith("Erro na impressão do recibo: "))
             << json.value("mensagem").toString().toStdString();
         EXPECT_EQ(c.cupons(), 1);
         // The next sale writes its receipt, after its booking.
         QFile::remove(c.inst.home() + "/Recibos");
         EXPECT_EQ(c.vende(kCafe, kDinheiro20).first, 0);
         // The receipt is number 2 because the first sale kept number 1 although it has no
         // receipt.
         EXPECT_TRUE(QFile::exists(c.pastaRecibos() + "/recibo-1-2.pdf"));
     }},
    {"produto de outra empresa: por código, por código de barras",
     [](Cenario &c) {
         for (const QString &item : {QStringLiteral(R"({"produto": 1001})"), QStringLiteral(R"({"codigo": "7891000010013"})")}) {
             const auto [codigo, json] = c.vende(item, R"({"forma": "dinheiro", "valor": "50,00"})");
             EXPECT_EQ(codigo, 2) << item.toStdString();
             EXPECT_TRUE(json.value("mensagem").toString().contains("Produto Não Cadastrado!"))
                 << json.value("mensagem").toString().toStdString();
         }
         // The refusal must come before anything is stored or sent. The common check cannot show
         // this, as it accepts any sale that is properly booked.
         EXPECT_EQ(c.cupons(), 0);
         EXPECT_EQ(c.inst.contar("select count(*) from NFCE"), 0);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 0);
     }},
    {"ID_CSC inválido: recusado antes de gravar a venda",
     [](Cenario &c) {
         c.ini("CSC", "ID_CSC", "abc");
         const auto [codigo, json] = c.vende(kCafe, kDinheiro20);
         EXPECT_EQ(codigo, 2);
         EXPECT_TRUE(json.value("mensagem").toString().contains("ID_CSC")) << json.value("mensagem").toString().toStdString();
         EXPECT_EQ(c.cupons(), 0) << "an orphan sale was left behind";
         // Counted here because the common check reaches items only through their sale and would
         // not see items left without one.
         EXPECT_EQ(c.inst.contar("select count(*) from CUPOM_ITENS"), 0);
     }},
    {"arquivo de CA_SERVIDORES ausente: a partida é recusada",
     [](Cenario &c) {
         const QString ausente = c.inst.home() + "/nao-existe/ca.pem";
         c.ini("NFCE", "CA_SERVIDORES", ausente);
         const QString problema = startUpProblem();
         // The message has to name both the setting and the path, so that whoever reads it knows
         // which entry to correct.
         EXPECT_TRUE(problema.contains("CA_SERVIDORES")) << problema.toStdString();
         EXPECT_TRUE(problema.contains(ausente)) << problema.toStdString();
     }},
    {"travek.ini ilegível: --reconciliar aponta a configuração, não o banco",
     [](Cenario &c) {
         QFile ini(c.inst.home() + "/travek.ini");
         ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
         static const char lixo[] = "\x00\xff\xfe lixo [[[ \n=== \x01\x02";
         // The length comes from sizeof, less the closing zero, because the data starts with a
         // zero byte and would count as empty if taken as a C string.
         ini.write(lixo, sizeof lixo - 1);
         ini.close();
         QProcess p;
         // Runs the real program, since its exit code and standard error are what this row checks.
         p.start(TKAVLO_BIN, {"--reconciliar"});
         ASSERT_TRUE(p.waitForFinished(60000));
         const QString erro = QString::fromUtf8(p.readAllStandardError());
         EXPECT_EQ(p.exitCode(), 1);
         EXPECT_TRUE(erro.contains("travek.ini") && erro.contains("AMBIENTE")) << erro.toStdString();
     }},
    {"temporários de uma execução morta fora de Danfes/ removidos na partida",
     [](Cenario &c) {
         const QString morto = QString::number(pidMorto());
         const QString vivo = QString::number(::getpid());
         QDir().mkpath(c.pastaRecibos());
         QDir().mkpath(c.inst.home() + "/Logs");
         const QString mesPassado = QDate::currentDate().addMonths(-1).toString("yyyyMM");
         // The first three names carry the id of the process that wrote them, and that process
         // must be gone for the file to be removed. The last has no id and is judged by its age,
         // so it must stay last: the code below backdates `abandonados.last()`.
         const QStringList abandonados{c.pastaRecibos() + "/.recibo-1-7.pdf." + morto + ".a1B2c3.tmp",
                                       c.inst.home() + "/Logs/.tkavlo.log." + morto + ".zZ9yY8.tmp",
                                       c.inst.home() + "/Danfes/" + mesPassado + "/NFCe/.x-nfe.pdf." + morto + ".b2C3d4.tmp",
                                       c.inst.home() + "/NFCe.ini.Xy12Ab"};
         // A month long past is not walked at every start (years of documents); nothing there
         // is being written.
         const QStringList emUso{c.pastaRecibos() + "/.recibo-1-8.pdf." + vivo + ".q1W2e3.tmp",
                                 c.inst.home() + "/Danfes/202301/NFCe/.x-nfe.pdf." + morto + ".c3D4e5.tmp",
                                 c.inst.home() + "/travek.ini.Qw34Er"};  // a write in progress: just made
         for (const QString &f : abandonados + emUso) {
             QDir().mkpath(QFileInfo(f).absolutePath());
             QFile arquivo(f);
             ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly)) << f.toStdString();
             arquivo.write("meio");
             arquivo.close();
         }
         QFile velho(abandonados.last());
         // The file has to be open for setFileTime() to work, and ReadWrite opens it without
         // emptying it. One hour back sets it apart from travek.ini.Qw34Er, which was created a
         // moment ago.
         ASSERT_TRUE(velho.open(QIODevice::ReadWrite));
         velho.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
         velho.close();
         // The removal happens inside this call, so it must come before the checks below. The
         // empty answer shows that leftovers do not stop the start.
         EXPECT_EQ(startUpProblem(), QString());
         for (const QString &f : abandonados)
             EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
         for (const QString &f : emUso)
             EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
     }},
    {"quantidade ou linha que arredonda para zero, e pagamento muito acima do total",
     [](Cenario &c) {
         // The first case has both a quantity and a payment that would be refused, and the
         // quantity must be reported. In the second, 0,001 x 1,00 = 0,001, which is 0,00 in cents.
         // In the fourth the debit card already pays the 18,90, so the whole 500,00 in cash would
         // be change.
         struct Caso {
             QString item, pagamento, motivo;
         } casos[] = {
             {R"({"codigo": "7891000000014", "quantidade": "0,00001"})", R"({"forma": "dinheiro", "valor": "9999999,00"})",
              "pequena demais"},
             {R"({"codigo": "7891000000106", "quantidade": "0,001", "valor": "1,00"})", kDinheiro20, "arredonda para zero"},
             {kCafe, R"({"forma": "dinheiro", "valor": "9999999,00"})", "maior cédula"},
             {kCafe, R"({"forma": "debito", "valor": "18,90"}, {"forma": "dinheiro", "valor": "500,00"})", "maior cédula"},
         };
         for (const Caso &caso : casos) {
             const auto [codigo, json] = c.vende(caso.item, caso.pagamento);
             EXPECT_EQ(codigo, 2) << caso.item.toStdString();
             EXPECT_TRUE(json.value("mensagem").toString().contains(caso.motivo))
                 << json.value("mensagem").toString().toStdString();
         }
         EXPECT_EQ(c.cupons(), 0);
         EXPECT_EQ(c.inst.sim().requisicoes("enviNFe"), 0);
         // The cash box's usual change is still given.
         const auto [codigo, json] = c.vende(kCafe, R"({"forma": "dinheiro", "valor": "100,00"})");
         // 100,00 for a café of 18,90 leaves 81,10 of change, which is accepted. It also shows
         // that the four refusals left nothing that blocks the next sale.
         EXPECT_EQ(codigo, 0) << json.value("mensagem").toString().toStdString();
         EXPECT_EQ(json.value("situacao").toString(), "autorizada");
     }},
};

} // namespace

TEST(VendaSobFalhas, CadaVendaGravadaEstaLancadaUmaVez)
{
    for (const Linha &linha : kLinhas) {
        SCOPED_TRACE(linha.nome);
        // Built anew for each row, so sale numbers start again at 1 and no file or setting passes
        // from one row to the next.
        Cenario c;
        // An ASSERT that fails inside a row leaves only that row's lambda, so the booking check
        // below still runs on whatever was stored.
        linha.passos(c);
        confereVendasLancadasUmaVez(c);
    }
}
