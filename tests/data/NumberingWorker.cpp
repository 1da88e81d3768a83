// A till that rings up sales as fast as it can: started several times at once by
// the concurrency test, against one Firebird server.
//   numbering_worker SETTINGS_FILE COMPANY SALES ITEMS
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/NumberedInsert.h"

#include <QCoreApplication>
#include <QDate>
#include <QTextStream>

using namespace tkavlo;

// Exit code 0 means every sale was stored, 1 a database failure with its message on stderr, which
// the test prints, and 2 a wrong number of arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    // Four arguments plus the program name.
    if (a.size() != 5)
        return 2;
    const int company = a[2].toInt(), sales = a[3].toInt(), items = a[4].toInt();
    TdmConecta module(a[1]);
    QString error;
    if (!module.open(&error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    QSqlDatabase db = module.Connection();
    // The first failure ends the run and the remaining sales aren't tried.
    try {
        for (int s = 0; s < sales; ++s) {
            // The returned row carries the numbers just assigned; the items and the cash entry
            // need its COD_CUPOM. CAIXA is the process id cut to 0..999, for example 7423 becomes
            // 423.
            const sql::Row sale = insertNumbered(db, "CUPOM",
                {{"COD_GERENCIADOR", company}, {"DATA_EMISSAO", QDate::currentDate()}, {"CAIXA", int(app.applicationPid() % 1000)}},
                {wholeTable("SEQUENCIAL"), perCompany("COD_CUPOM")});
            // COD_ITEM is numbered within company and sale, so each sale starts again at 1 and
            // three items get 1, 2 and 3.
            for (int i = 0; i < items; ++i)
                insertNumbered(db, "CUPOM_ITENS",
                    {{"COD_GERENCIADOR", company}, {"COD_CUPOM", sale.value("COD_CUPOM")}, {"QUANTIDADE", 1.0}},
                    {wholeTable("SEQUENCIAL"), {"COD_ITEM", {"COD_GERENCIADOR", "COD_CUPOM"}}});
            insertNumbered(db, "FLUXO_DE_CAIXA",
                {{"COD_GERENCIADOR", company}, {"CREDITO", 10.0}, {"COMPLEMENTO", QStringLiteral("Venda Cupom Nº:%1").arg(sale.value("COD_CUPOM").toInt())}},
                {wholeTable("COD_FLUXO_DE_CAIXA")});
        }
    } catch (const DbError &e) {
        QTextStream(stderr) << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}
