/*
 * Builds one large sales database in a cache folder, hands back its path on later runs, and links
 * it into an installation so benchmarks run against a year of sales. The build creates an empty
 * file, applies the schema, loads the demo data, fills in the sales block by block and applies the
 * schema again. It works under a temporary name and renames at the end, so a file under the final
 * name has been through the whole build. Failing to open or rename the new file raises an
 * exception.
 */
#include "HistoryDatabase.h"

#include "settings/LocalSettings.h"
#include "data/DatabaseFile.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"
#include "data/Sql.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

namespace tkavlo::bench {

namespace {

// kSales must stay a multiple of kBlock, because each block is filled whole: 50000 / 5000 gives
// ten blocks, the last one 45001 to 50000. The fill statement repeats the 20 items as a literal,
// and its sale total of 378 is 20 x 18.9, so a change here must be made there too.
constexpr int kSales = 50000, kItemsPerSale = 20, kBlock = 5000;

// One statement per block of sales: the sale, its items, its authorised NFC-e with the
// same items and its cash-flow entry, numbered as the till numbers them.
const char *const kFill = R"SQL(
execute block (first_sale integer = ?, last_sale integer = ?) as
declare s integer;
declare i integer;
declare c integer;
declare n integer;
declare p integer;
begin
  s = first_sale;
  while (s <= last_sale) do begin
    c = 1 + mod(s, 2);
    n = (s + 1) / 2;
    p = iif(c = 1, 1 + mod(s, 6), 1001);
    insert into CUPOM (SEQUENCIAL, COD_GERENCIADOR, COD_CUPOM, DATA_EMISSAO, CAIXA, SUBTOTAL, DESCONTO, VALOR_TOTAL, STATUS)
      values (:s, :c, :n, dateadd(-mod(:s, 365) day to current_date), 1, 378, 0, 378, 0);
    insert into NFCE (SEQUENCIAL, COD_GERENCIADOR, COD_NFCE, COD_CUPOM, MODELO, SERIE, DATA_LANCAMENTO, CAIXA,
                      VALOR_TOTAL_PRODUTOS, VALOR_DESCONTO, VALOR_TOTAL_NFCE, NOTA_FISCAL_CHAVE,
                      NOTA_FISCAL_PROTOCOLO, CSTAT, STATUS)
      values (:s, :c, :n, :n, 65, 1, dateadd(-mod(:s, 365) day to current_date), 1, 378, 0, 378,
              lpad(:s, 44, '0'), '143000000000001', 100, 1);
    i = 1;
    while (i <= 20) do begin
      insert into CUPOM_ITENS (SEQUENCIAL, COD_GERENCIADOR, COD_CUPOM, COD_ITEM, COD_PRODUTO, COD_BARRAS, DESCRICAO,
                               UNIDADE_MEDIDA, NCM, QUANTIDADE, VALOR_UNITARIO, DESCONTO, VALOR_TOTAL,
                               VLR_APROX_IMPOSTOS, CSOSN, ORIGEM)
        values ((:s - 1) * 20 + :i, :c, :n, :i, :p, '7891000000014', 'CAFE TORRADO E MOIDO 500G', 'UN', '09012100',
                1, 18.9, 0, 18.9, 2.89, '102', 0);
      insert into NFCE_PRODUTOS (SEQUENCIAL, COD_GERENCIADOR, COD_NFCE, COD_CUPOM, COD_ITEM, COD_PRODUTO,
                                 DESCRICAO_PRODUTO, NCM, UNIDADE, PRODUTO_EAN, QUANTIDADE, VALOR_UNITARIO, DESCONTO,
                                 VALOR_TOTAL_PRODUTOS, VALOR_LIQUIDO, VALOR_APROX_TRIBUTOS, CSOSN, ORIGEM)
        values ((:s - 1) * 20 + :i, :c, :n, :n, :i, :p, 'CAFE TORRADO E MOIDO 500G', '09012100', 'UN',
                '7891000000014', 1, 18.9, 0, 18.9, 18.9, 2.89, '102', 0);
      i = i + 1;
    end
    insert into FLUXO_DE_CAIXA (COD_FLUXO_DE_CAIXA, COD_GERENCIADOR, CREDITO, COMPLEMENTO, DATA)
      values (:s, :c, 378, 'Venda Cupom Nº:' || :n, current_date);
    s = s + 1;
  end
end
)SQL";

// Runs `work` on the history database `file` over a connection of its own; false when it
// cannot be opened.
template <typename Work>
bool withDatabase(const QString &file, Work work)
{
    bool opened = false;
    {
        // The handle lives in this inner scope because Qt wants no QSqlDatabase copy left when
        // removeDatabase drops the connection name.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("history"));
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        opened = db.open();
        if (opened) {
            work(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("history"));
    return opened;
}

void build(const QString &file)
{
    createDatabaseFile(file);
    // Trades crash safety for speed during the fill; a build cut short is deleted and started
    // again by the next run.
    setForcedWrites(file, false);
    const bool opened = withDatabase(file, [](QSqlDatabase db) {
        applySchema(db);
        loadDemoData(db);
        static_assert(kItemsPerSale == 20, "the fill statement writes 20 items per sale");
        for (int first = 1; first <= kSales; first += kBlock) {
            std::fprintf(stderr, "history database: sales %d to %d\n", first, first + kBlock - 1);
            // Sale 1 becomes number 1 of company 2 and sale 2 number 1 of company 1, so both
            // companies count 1 to 25000 without gaps. Sale 2 takes item rows 21 to 40, from (2 -
            // 1) * 20 + i.
            sql::exec(db, QString::fromUtf8(kFill), {first, first + kBlock - 1});
        }
        applySchema(db); // the row-number sequences start past the rows just stored
    });
    if (!opened)
        throw std::runtime_error("the history database cannot be opened");
}

} // namespace

void upgradeSchema(QSqlDatabase db) { applySchema(db); }

QString historyDatabase(bool upgrade)
{
    QString cache = qEnvironmentVariable("TKAVLO_BENCH_CACHE");
    if (cache.isEmpty())
        cache = QDir::homePath() + QStringLiteral("/.cache/tkavlo-bench");
    const QString folder = cache + QStringLiteral("/history-v2");
    const QString file = folder + QStringLiteral("/KAVLO.GDB");
    if (QFile::exists(file)) {
        // A freshly built file skips this, since build has just applied the schema.
        if (upgrade)
            withDatabase(file, upgradeSchema);
        return file;
    }
    QDir().mkpath(folder);
    const QString partial = folder + QStringLiteral("/building.fdb");
    // Clears what an interrupted build left behind.
    QFile::remove(partial);
    build(partial);
    if (!QFile::rename(partial, file))
        throw std::runtime_error("the history database cannot be put in place");
    return file;
}

void useDatabase(const QString &installationFolder, const QString &settingsFile, const QString &databaseFile)
{
    const QString data = installationFolder + QStringLiteral("/Dados");
    QDir().mkpath(data);
    writeDefaultSettings(settingsFile, data);
    // A link, not a copy: whatever a run writes lands in the shared cached database.
    QFile::link(databaseFile, data + QStringLiteral("/KAVLO.GDB"));
}

} // namespace tkavlo::bench
