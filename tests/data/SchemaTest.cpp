/*
 * Checks a database built from the declared schema, first against Firebird's own system tables and
 * then by what inserts, deletes and queries do on it. The fixture gives each test its own
 * installation and connection, and the tests need the tables they use to start empty, because they
 * insert fixed numbers such as SEQUENCIAL 1. Several tests first drop parts of the schema or store
 * rows as another program would, then call applySchema() and read the messages it returns; an
 * empty list means nothing had to change. Expected numbers from insertNumbered() follow from the
 * rows stored before it, so the order of the inserts matters.
 */
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/FbStatements.h"
#include "data/NumberedInsert.h"
#include "data/SchemaBuilder.h"
#include "data/SchemaDefinition.h"
#include "data/Sql.h"
#include "data/UnitOfWork.h"
#include "tests/support/TestInstallation.h"

#include <QSet>
#include <QSqlQuery>
#include <QSqlResult>
#include <gtest/gtest.h>
#include <ibase.h>

using namespace tkavlo;

namespace {

// Column types as Firebird stores them in RDB$FIELDS.
QString storedType(const sql::Row &row)
{
    // A code outside the list becomes, for example, "type 16", so a failed comparison still shows
    // which number was found.
    switch (row.value("T").toInt()) {
    case 8: return "integer";
    case 10: return "float";
    case 12: return "date";
    case 35: return "timestamp";
    // L is RDB$CHARACTER_LENGTH, which counts characters and not bytes, so it compares directly
    // with the declared length whatever the character set.
    case 37: return QStringLiteral("text(%1)").arg(row.value("L").toInt());
    case 261: return "memo";
    default: return QStringLiteral("type %1").arg(row.value("T").toInt());
    }
}

QString declaredType(const ColumnDef &c)
{
    // Must spell types exactly as storedType() does, because the two strings are compared: a text
    // column of length 60 gives "text(60)" on both sides, and the other types carry no length.
    return c.type == "text" ? QStringLiteral("text(%1)").arg(c.length) : c.type;
}

class SchemaTest : public ::testing::Test {
protected:
    // Declared before db because db's initialiser uses it; members are also destroyed in reverse,
    // so the connection handle goes before the installation.
    test::TestInstallation inst{test::TestInstallation::Database::EmptySchema};
    QSqlDatabase db = inst.module().Connection();
};

TEST_F(SchemaTest, DatabaseHasEveryColumnWithItsTypeAndNullability)
{
    ASSERT_EQ(schemaTables().size(), 20);
    for (const TableDef &t : schemaTables()) {
        // System names are blank-padded CHAR columns, hence the trim. Type and length sit on the
        // field's domain, reached through RDB$FIELD_SOURCE, and a nullable column has a null flag
        // of NULL, which coalesce turns into 0.
        const auto rows = sql::select(db,
            "select trim(rf.RDB$FIELD_NAME) as N, f.RDB$FIELD_TYPE as T, f.RDB$CHARACTER_LENGTH as L, "
            "coalesce(rf.RDB$NULL_FLAG, 0) as NN from RDB$RELATION_FIELDS rf "
            "join RDB$FIELDS f on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = ?",
            {t.name});
        // Equal counts, together with finding each stored name in the declaration below, show that
        // both sides hold the same columns. Without this check a declared column absent from the
        // database would go unnoticed.
        ASSERT_EQ(rows.size(), t.columns.size()) << t.name.toStdString();
        for (const auto &row : rows) {
            const ColumnDef *c = t.column(row.value("N").toString());
            // Has to be an ASSERT: the lines below dereference c, which is null for a name the
            // declaration lacks.
            ASSERT_NE(c, nullptr) << t.name.toStdString() << "." << row.value("N").toString().toStdString();
            EXPECT_EQ(storedType(row), declaredType(*c)) << t.name.toStdString() << "." << c->name.toStdString();
            EXPECT_EQ(row.value("NN").toInt() != 0, t.isRequired(c->name)) << t.name.toStdString() << "." << c->name.toStdString();
        }
    }
}

TEST_F(SchemaTest, ColumnListsMatchTheDocumentedCounts)
{
    // Looks at the declaration alone, not at the database. A column added on purpose needs its
    // number raised here; 18 of the 20 tables have an entry.
    const std::pair<const char *, int> counts[] = {
        // CUPOM and NFCE: the documented columns plus ID_VENDA, the sale identity that ties them;
        // NFCE also the three of the offline contingency, the cancellation's protocol and time,
        // the claim of the process acting on it (two) and its stored document; NFCE_INUTILIZACOES
        // the voided ranges; GERENCIADOR and PRODUTOS also the IBS/CBS classification
        // (CST_IBSCBS, CCLASSTRIB); GERENCIADOR also the company's CSC identifier (ID_CSC).
        {"GERENCIADOR", 115}, {"USUARIOS", 35}, {"PRODUTOS", 45}, {"EMPRESAS", 63}, {"CUPOM", 17},
        {"CUPOM_ITENS", 41}, {"NFCE", 37}, {"NFCE_INUTILIZACOES", 11}, {"NFCE_PRODUTOS", 44}, {"NFCE_PAGAMENTOS", 10},
        {"PEDIDOS", 48}, {"PEDIDOS_PRODUTOS", 67}, {"ORCAMENTOS", 17}, {"ORCAMENTOS_PRODUTOS", 19},
        {"FLUXO_DE_CAIXA", 6}, {"FORMAS_PAGAMENTO", 7}, {"COMPROMISSOS", 6}, {"NFE_AUTORIZADOS", 3},
    };
    for (const auto &[table, n] : counts) {
        const TableDef *t = schemaTable(table);
        ASSERT_NE(t, nullptr) << table;
        EXPECT_EQ(t->columns.size(), n) << table;
    }
}

TEST_F(SchemaTest, NumbersAreUniquePerTableCompanyAndDocument)
{
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}});
    // Same number in another company is fine; in the same company it is refused.
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 2}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 2}});
    // Each row repeats one key and keeps the other free, so each refusal tests a different
    // constraint: the first reuses SEQUENCIAL 1 with the unused number 9, the second reuses number
    // 1 of company 1 under the unused SEQUENCIAL 3.
    const sql::Row clashes[] = {
        {{"SEQUENCIAL", 1}, {"COD_CUPOM", 9}, {"COD_GERENCIADOR", 1}},
        {{"SEQUENCIAL", 3}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}},
    };
    for (const auto &row : clashes) {
        try {
            sql::insertRow(db, "CUPOM", row);
            ADD_FAILURE() << "duplicate accepted";
        } catch (const DbError &e) {
            // Checking the kind of error keeps an insert that fails for some other reason from
            // passing as a refused duplicate.
            EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        }
    }
    sql::insertRow(db, "CUPOM_ITENS", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}, {"COD_ITEM", 1}});
    // SEQUENCIAL 2 is free, so what clashes is item 1 repeated within the same document and
    // company.
    EXPECT_THROW(sql::insertRow(db, "CUPOM_ITENS", {{"SEQUENCIAL", 2}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}, {"COD_ITEM", 1}}), DbError);
    // A required column left empty is refused.
    EXPECT_THROW(sql::insertRow(db, "NFCE", {{"SEQUENCIAL", 1}, {"COD_GERENCIADOR", 1}, {"COD_NFCE", 1}}), DbError);
}

TEST_F(SchemaTest, CancelledDocumentsTakeTheirItemsWithThem)
{
    // Column names differ between the documents, the item number being COD_ITEM in some and
    // NRO_ITEM in others, so the loop takes them from this table.
    struct Doc { const char *table, *items, *number, *item; };
    const Doc docs[] = {
        {"CUPOM", "CUPOM_ITENS", "COD_CUPOM", "COD_ITEM"},
        {"PEDIDOS", "PEDIDOS_PRODUTOS", "COD_PEDIDO", "NRO_ITEM"},
        {"ORCAMENTOS", "ORCAMENTOS_PRODUTOS", "COD_ORCAMENTO", "NRO_ITEM"},
        {"NFCE", "NFCE_PRODUTOS", "COD_NFCE", "COD_ITEM"},
    };
    for (const Doc &d : docs) {
        SCOPED_TRACE(d.table);
        sql::Row header{{"SEQUENCIAL", 1}, {d.number, 5}, {"COD_GERENCIADOR", 1}};
        // An NFCE row without COD_CUPOM is refused, as the previous test shows, so this header
        // needs one more value than the others.
        if (QString(d.table) == "NFCE")
            header.insert("COD_CUPOM", 1);
        sql::insertRow(db, d.table, header);
        // The same number in company 2 keeps its items.
        header["SEQUENCIAL"] = 2;
        header["COD_GERENCIADOR"] = 2;
        sql::insertRow(db, d.table, header);
        for (int company : {1, 2})
            for (int i = 1; i <= 2; ++i) {
                // company * 10 + i gives 11 and 12 for company 1, 21 and 22 for company 2, so the
                // row numbers stay unique across the table while document and item numbers repeat.
                sql::Row item{{"SEQUENCIAL", company * 10 + i}, {d.number, 5}, {"COD_GERENCIADOR", company}, {d.item, i}};
                if (QString(d.items) == "NFCE_PRODUTOS")
                    item.insert("COD_CUPOM", 1);
                sql::insertRow(db, d.items, item);
            }
        // Names just the header table, so the items can disappear only as an effect of this delete
        // inside the database.
        sql::deleteRows(db, d.table, {{d.number, 5}, {"COD_GERENCIADOR", 1}});
        EXPECT_EQ(sql::scalar(db, QStringLiteral("select count(*) from %1 where COD_GERENCIADOR = 1").arg(d.items)).toInt(), 0);
        // Both companies have a document 5. Two items left here show that the removal compares the
        // company as well as the number.
        EXPECT_EQ(sql::scalar(db, QStringLiteral("select count(*) from %1 where COD_GERENCIADOR = 2").arg(d.items)).toInt(), 2);
    }
    // NFCE has a second dependent table, its payments. SEQUENCIAL 9 and number 6 keep clear of
    // company 2's NFCE row left by the loop, which also lets the delete below select by number
    // alone.
    sql::insertRow(db, "NFCE", {{"SEQUENCIAL", 9}, {"COD_NFCE", 6}, {"COD_GERENCIADOR", 1}, {"COD_CUPOM", 1}});
    sql::insertRow(db, "NFCE_PAGAMENTOS", {{"SEQUENCIAL", 1}, {"COD_NFCE", 6}, {"COD_GERENCIADOR", 1}, {"ITEM", 1}});
    sql::deleteRows(db, "NFCE", {{"COD_NFCE", 6}});
    EXPECT_EQ(sql::scalar(db, "select count(*) from NFCE_PAGAMENTOS").toInt(), 0);
}

TEST_F(SchemaTest, CompletingAnOlderDatabaseAddsWhatIsMissingAndKeepsRows)
{
    // Takes away one column, one trigger and one table, three different kinds of object for
    // applySchema() to notice. The row is stored afterwards, so the column has to be added to a
    // table that already holds data.
    sql::exec(db, "alter table CUPOM drop CPF");
    sql::exec(db, "drop trigger TRG_CUPOM_ITENS_DEL");
    sql::exec(db, "drop table COMPROMISSOS");
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}, {"VALOR_TOTAL", 12.5}});

    const QStringList report = applySchema(db);
    EXPECT_TRUE(report.contains("Coluna CUPOM.CPF criada")) << report.join('\n').toStdString();
    EXPECT_TRUE(report.contains("Tabela COMPROMISSOS criada (6 colunas)"));
    // One message for each thing removed; the third is the trigger's, whose wording is not
    // checked.
    EXPECT_EQ(report.size(), 3);
    EXPECT_FLOAT_EQ(sql::scalar(db, "select VALOR_TOTAL from CUPOM").toFloat(), 12.5f);
    EXPECT_TRUE(applySchema(db).isEmpty());
}

TEST_F(SchemaTest, ConstraintsThatExistingRowsBreakAreReportedNotForced)
{
    // With the constraint in place the second insert below would be refused, since both rows are
    // number 1 of company 1.
    sql::exec(db, "alter table CUPOM drop constraint UQ_CUPOM_1");
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}});
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 2}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}});
    const QStringList report = applySchema(db);
    // The constraint cannot be created over the duplicates, so the run must return normally with
    // one warning in place of a creation message, and leave both rows stored.
    ASSERT_EQ(report.size(), 1) << report.join('\n').toStdString();
    EXPECT_TRUE(report.first().startsWith("AVISO:")) << report.first().toStdString();
    EXPECT_EQ(sql::scalar(db, "select count(*) from CUPOM").toInt(), 2);
}

TEST_F(SchemaTest, NumberedInsertFillsEveryRuleAndKeepsHighestPlusOne)
{
    // The two rules count over different ranges. After three rows for company 1 both columns stand
    // at 3; the row for company 2 then gets SEQUENCIAL 4, counted over the table, but COD_CUPOM 1,
    // counted within its company.
    const QList<NumberRule> rules{wholeTable("SEQUENCIAL"), perCompany("COD_CUPOM")};
    for (int i = 0; i < 3; ++i)
        insertNumbered(db, "CUPOM", {{"COD_GERENCIADOR", 1}}, rules);
    const sql::Row other = insertNumbered(db, "CUPOM", {{"COD_GERENCIADOR", 2}}, rules);
    EXPECT_EQ(other.value("SEQUENCIAL").toInt(), 4);
    EXPECT_EQ(other.value("COD_CUPOM").toInt(), 1);
    const sql::Row item = insertNumbered(db, "CUPOM_ITENS", {{"COD_GERENCIADOR", 1}, {"COD_CUPOM", 3}},
                                         {wholeTable("SEQUENCIAL"), {"COD_ITEM", {"COD_GERENCIADOR", "COD_CUPOM"}}});
    EXPECT_EQ(item.value("COD_ITEM").toInt(), 1);
}

TEST_F(SchemaTest, RowNumbersDrawFromASequenceStartedPastTheRowsAndSkipNumbersOtherProgramsTook)
{
    const QList<NumberRule> rules{wholeTable("SEQUENCIAL"), perCompany("COD_CUPOM")};
    auto cupom = [&] { return insertNumbered(db, "CUPOM", {{"COD_GERENCIADOR", 1}}, rules); };
    // gen_id with a step of 0 reads the sequence without moving it, and RDB$DATABASE holds exactly
    // one row, so the select returns one value.
    auto sequencia = [&] { return sql::scalar(db, "select gen_id(GEN_CUPOM, 0) from RDB$DATABASE").toInt(); };
    // Rows stored before the sequence existed, or by a program that does not use it: the
    // schema starts the sequence past them.
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 40}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}});
    // Must come after the insert of row 40, because this call is what moves the sequence up to the
    // highest stored number.
    applySchema(db);
    EXPECT_EQ(sequencia(), 40);
    EXPECT_EQ(cupom().value("SEQUENCIAL").toInt(), 41);
    // Another program takes "highest + 1" twice: the next row skips both numbers.
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 42}, {"COD_CUPOM", 3}, {"COD_GERENCIADOR", 1}});
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 43}, {"COD_CUPOM", 4}, {"COD_GERENCIADOR", 1}});
    // The sequence stands at 41 while 42 and 43 are taken, so the next usable row number is 44.
    // COD_CUPOM ignores the sequence: the highest in company 1 is 4, giving 5.
    const sql::Row depois = cupom();
    EXPECT_EQ(depois.value("SEQUENCIAL").toInt(), 44);
    EXPECT_EQ(depois.value("COD_CUPOM").toInt(), 5) << "document numbers stay highest + 1 per company";
    EXPECT_EQ(sql::scalar(db, "select count(*) from CUPOM").toInt(), 5);
    // A unit rolled back leaves its row number unused (a gap), never its document number.
    EXPECT_ANY_THROW(tudoOuNada(db, [&] {
        // Takes document number 6 inside the unit. The rollback removes the row, so 6 is free
        // again for the insert below, but Firebird sequences stand outside transactions and do not
        // go back.
        cupom();
        throw std::runtime_error("desiste");
    }));
    EXPECT_EQ(cupom().value("COD_CUPOM").toInt(), 6);
}

TEST_F(SchemaTest, ItemRowNumbersComeFromTheSequenceInBlocksAndSkipNumbersOtherProgramsTook)
{
    // An item is a scan: its row number must not move the sequence (a page written in the
    // scan's commit) each time, yet never meet a number another program took as "highest + 1".
    applySchema(db);
    const QList<NumberRule> rules{wholeTable("SEQUENCIAL"), {"COD_ITEM", {"COD_GERENCIADOR", "COD_CUPOM"}}};
    auto item = [&] { return insertNumbered(db, "CUPOM_ITENS", {{"COD_GERENCIADOR", 1}, {"COD_CUPOM", 7}}, rules); };
    int movimentos = 0;
    QList<int> sequenciais;
    {
        // Counts the statements whose text names the sequence. The enclosing braces end the
        // observer's life before the later inserts, so the limit below applies to these ten items.
        fb::ObservaComandos observa([&](const QString &c) { movimentos += c.contains("GEN_CUPOM_ITENS") ? 1 : 0; });
        for (int i = 0; i < 10; ++i)
            sequenciais << item().value("SEQUENCIAL").toInt();
    }
    // Moving the sequence once per item would give 10; at most 4 shows that one move serves
    // several items.
    EXPECT_LE(movimentos, 4) << "10 items";
    // Another program numbers a row as "highest + 1", inside this connection's block.
    const int tomado = sql::scalar(db, "select max(SEQUENCIAL) + 1 from CUPOM_ITENS").toInt();
    sql::insertRow(db, "CUPOM_ITENS", {{"SEQUENCIAL", tomado}, {"COD_ITEM", 11}, {"COD_CUPOM", 7}, {"COD_GERENCIADOR", 1}});
    for (int i = 0; i < 3; ++i)
        sequenciais << item().value("SEQUENCIAL").toInt();
    // Adds the other program's number to the list, making 10 + 3 + 1 = 14 entries. A set drops
    // repeats, so equal sizes below mean that no number was given twice.
    sequenciais << tomado;
    EXPECT_EQ(QSet<int>(sequenciais.cbegin(), sequenciais.cend()).size(), sequenciais.size()) << "row numbers unique";
    EXPECT_EQ(sql::scalar(db, "select count(*) from CUPOM_ITENS where COD_CUPOM = 7").toInt(), 14);
    EXPECT_EQ(sql::scalar(db, "select max(COD_ITEM) from CUPOM_ITENS where COD_CUPOM = 7").toInt(), 14)
        << "item numbers stay highest + 1";
}

// The plan Firebird chose for a statement, as "set plan on" shows it in isql.
QString planOf(QSqlDatabase db, const QString &statement)
{
    // The statement is prepared but not run: Firebird chooses the plan while preparing, so the ?
    // parameters can stay unbound.
    QSqlQuery q(db);
    if (!q.prepare(statement))
        return QStringLiteral("not prepared: ") + statement;
    // The Firebird driver hands out its native statement handle here. It belongs to q and is
    // usable only while q lives.
    isc_stmt_handle stmt = q.result()->handle().value<isc_stmt_handle>();
    const char items[] = {isc_info_sql_get_plan};
    char buffer[4096] = {};
    ISC_STATUS_ARRAY status{};
    // An answer starts with the code of the item asked for; any other first byte means the buffer
    // holds no plan to read.
    if (isc_dsql_sql_info(status, &stmt, sizeof items, items, sizeof buffer, buffer) || buffer[0] != isc_info_sql_get_plan)
        return QStringLiteral("no plan");
    // After the one-byte code come two length bytes, lowest first, then the text from byte 3:
    // length bytes 42 and 0 mean 42 bytes of text.
    const int length = isc_vax_integer(buffer + 1, 2);
    // simplified() also strips a leading line break, which would otherwise defeat the caller's
    // test for a text starting with "PLAN".
    return QString::fromUtf8(buffer + 3, length).simplified();
}

TEST_F(SchemaTest, LookUpsAndNumbersReadAnIndexNotTheWholeTable)
{
    // What a scan, a finalisation and a numbered insert ask the database.
    const char *const statements[] = {
        "select * from PRODUTOS where CODIGO_DE_BARRAS = ?",
        "select max(SEQUENCIAL) from CUPOM",
        "select max(COD_CUPOM) from CUPOM where COD_GERENCIADOR = ?",
        "select max(SEQUENCIAL) from CUPOM_ITENS",
        "select max(COD_ITEM) from CUPOM_ITENS where COD_GERENCIADOR = ? and COD_CUPOM = ?",
        "select sum(VALOR_TOTAL) from CUPOM_ITENS where COD_CUPOM = ? and COD_GERENCIADOR = ?",
        "select max(SEQUENCIAL) from NFCE",
        "select max(COD_NFCE) from NFCE where COD_GERENCIADOR = ?",
        "select * from NFCE where NOTA_FISCAL_CHAVE = ?",
        "select * from NFCE where COD_GERENCIADOR = ? and COD_CUPOM = ?",
        "select max(SEQUENCIAL) from NFCE_PRODUTOS",
        "select * from NFCE_PRODUTOS where COD_NFCE = ? and COD_GERENCIADOR = ?",
        "select max(SEQUENCIAL) from NFCE_PAGAMENTOS",
        "select max(COD_FLUXO_DE_CAIXA) from FLUXO_DE_CAIXA",
        "select max(COD_PEDIDO) from PEDIDOS where COD_GERENCIADOR = ?",
        "select max(SEQUENCIAL) from PEDIDOS_PRODUTOS",
        "select max(COD_ORCAMENTO) from ORCAMENTOS where COD_GERENCIADOR = ?",
        "select max(SEQUENCIAL) from ORCAMENTOS_PRODUTOS",
    };
    // Firebird walks an index in one direction, so a max() without a where clause needs a
    // descending index; an ascending one on the same column would leave a full scan.
    for (const char *statement : statements) {
        const QString plan = planOf(db, QLatin1String(statement));
        // NATURAL is Firebird's word for reading a table row by row. Requiring "PLAN" at the start
        // also makes planOf()'s two error texts fail here, as neither contains NATURAL.
        EXPECT_TRUE(plan.startsWith("PLAN") && !plan.contains("NATURAL")) << statement << "\n  " << plan.toStdString();
    }
}

TEST_F(SchemaTest, MissingIndexesAreAddedOnceAndAnEquivalentOneIsKept)
{
    sql::insertRow(db, "CUPOM", {{"SEQUENCIAL", 1}, {"COD_CUPOM", 1}, {"COD_GERENCIADOR", 1}, {"VALOR_TOTAL", 12.5}});
    sql::exec(db, "drop index TKV_CUPOM_SEQ");
    sql::exec(db, "drop index TKV_PRODUTOS_BARRAS");
    // The suite already indexes the barcode under a name of its own.
    sql::exec(db, "create index PRODUTOS_IDX_EAN on PRODUTOS (CODIGO_DE_BARRAS)");

    const QStringList report = applySchema(db);
    // The exact match shows that the barcode index was not created again: PRODUTOS_IDX_EAN covers
    // the same column, and its different name does not matter.
    EXPECT_EQ(report, QStringList{"Índice TKV_CUPOM_SEQ criado (SEQUENCIAL)"});
    EXPECT_TRUE(applySchema(db).isEmpty()) << "a second run changes nothing";
    // Zero holds while the barcode index is the one TKV_ index declared for PRODUTOS; declaring
    // another for that table means changing this count.
    EXPECT_EQ(sql::scalar(db, "select count(*) from RDB$INDICES where RDB$RELATION_NAME = 'PRODUTOS' "
                              "and RDB$INDEX_NAME starting with 'TKV_'").toInt(), 0);
    EXPECT_FLOAT_EQ(sql::scalar(db, "select VALOR_TOTAL from CUPOM").toFloat(), 12.5f);
}

TEST_F(SchemaTest, AccentedTextRoundTrips)
{
    // Accented letters take more than one byte in UTF-8, so a character set mismatch on the way in
    // or out would change the text compared below.
    sql::insertRow(db, "EMPRESAS", {{"COD_EMPRESA", 1}, {"COD_GERENCIADOR", 1}, {"RAZAO_SOCIAL", QStringLiteral("JOSÉ CONCEIÇÃO & FILHOS LTDA")}});
    EXPECT_EQ(sql::scalar(db, "select RAZAO_SOCIAL from EMPRESAS").toString(), QStringLiteral("JOSÉ CONCEIÇÃO & FILHOS LTDA"));
}

} // namespace
