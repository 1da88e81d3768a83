// A till ringing up NFC-e sales as fast as it can, started several times at once
// against one Firebird server. Each sale goes through the units of work of the sale
// screen and the NFC-e road: the sale started, each scan (item + totals), the totals
// stored at "Finalizar", the NFC-e with its items, the authorisation with stock and
// cash flow. Prints the duration of every unit that draws numbers ("ms <value> <unit>", the unit
// one of venda, item, nfce, autorizacao), and at the
// end how many units were run again after meeting another till ("repetidas <n>").
//   till_worker SETTINGS_FILE COMPANY SALES ITEMS [PAUSE_MS]
// PAUSE_MS: a cashier's pause before each scan (none by default).
#include "checkout/NfceRecords.h"
#include "checkout/SaleBookkeeping.h"
#include "data/Conecta.h"
#include "data/DbError.h"
#include "data/SaleTotals.h"
#include "data/Sql.h"
#include "data/UnitOfWork.h"
#include "sale/ItemCupom.h"
#include "sale/SaleEntry.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QThread>

#include <cmath>
#include <functional>

using namespace tkavlo;

namespace {

QTextStream out(stdout);

template <typename F>
auto timed(const char *name, F &&unit)
{
    QElapsedTimer t;
    t.start();
    auto result = unit();
    out << "ms " << double(t.nsecsElapsed()) / 1e6 << ' ' << name << '\n';
    return result;
}

void sell(QSqlDatabase db, const sql::Row &gerenciador, const QStringList &barcodes, int sale, int items, int caixa,
          int pauseMs)
{
    const int company = gerenciador.value("COD_GERENCIADOR").toInt();
    const Sessao sessao{db, gerenciador, {}, caixa, true};
    SaleEntry venda(sessao, TipoDocumento::Cupom);
    timed("venda", [&] { venda.inicia(QString()); return 0; });
    for (int i = 0; i < items; ++i) {
        if (pauseMs > 0)
            QThread::msleep(pauseMs);
        // The scan as the sale screen makes it: look-up, checks and item in one unit.
        const SaleEntry::Registro r =
            timed("item", [&] { return venda.registra({barcodes[(sale + i) % barcodes.size()], {}}, QStringLiteral("1")); });
        if (!r.item)
            throw DbError("a scan was refused");
    }
    const CupomTotals t = sumCupomItens(db, company, venda.codCupom());
    venda.cupom()["VALOR_TOTAL"] = t.valorTotal;
    venda.cupom()["DESCONTO"] = t.desconto;
    venda.cupom()["SUBTOTAL"] = double(std::llround((t.valorTotal + t.desconto) * 100.0)) / 100.0;
    venda.cupom()["STATUS"] = 0;
    venda.grava();
    const sql::Row nfce = timed("nfce", [&] { return checkout::NfceRecords(db).criarNfce(company, venda.codCupom()); });
    const QString chave = QStringLiteral("%1").arg(nfce.value("SEQUENCIAL").toInt(), 44, 10, QLatin1Char('0'));
    timed("autorizacao", [&] {
        // As the road does: the key stored before the send, then the authorisation recorded.
        checkout::NfceRecords(db).gravarChave(nfce.value("SEQUENCIAL").toInt(), chave, QString());
        checkout::SaleBookkeeping(db).registrarAutorizacao(nfce, chave, QStringLiteral("143000000000001"), 100);
        return 0;
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5 && a.size() != 6)
        return 2;
    const int company = a[2].toInt(), sales = a[3].toInt(), items = a[4].toInt();
    const int pauseMs = a.size() == 6 ? a[5].toInt() : 0;
    TdmConecta module(a[1]);
    QString error;
    if (!module.open(&error)) {
        QTextStream(stderr) << error << Qt::endl;
        return 1;
    }
    QSqlDatabase db = module.Connection();
    try {
        const sql::Row gerenciador =
            sql::select(db, "select * from GERENCIADOR where COD_GERENCIADOR = ?", {company}).value(0);
        // The tills of one company sell the same products: their stock rows are contested too.
        QStringList barcodes;
        for (const sql::Row &p : sql::select(db, "select CODIGO_DE_BARRAS from PRODUTOS where COD_GERENCIADOR = ? "
                                                 "and CODIGO_DE_BARRAS is not null and VALOR_VENDA > 0 "
                                                 "and UNIDADE is not null and NCM is not null order by COD_PRODUTO",
                                             {company}))
            barcodes << p.value("CODIGO_DE_BARRAS").toString();
        if (barcodes.isEmpty())
            throw DbError("no product to sell");
        for (int s = 0; s < sales; ++s)
            sell(db, gerenciador, barcodes, s, items, int(app.applicationPid() % 1000), pauseMs);
        out << "repetidas " << unidadesRepetidas() << '\n';
    } catch (const std::exception &e) {
        out.flush();
        QTextStream(stderr) << "failed unit: " << e.what() << Qt::endl;
        return 1;
    }
    return 0;
}
