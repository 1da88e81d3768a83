#pragma once
// The prints of the sales history, on the program's report engine: the three period
// listings (pprNFCe, pprPedidosListagem, pprOrcamentoListagem), the order receipt
// (pprCupomFiscal) and the quotation print (pprOrcamento). 80 mm wide, 297 mm pages.
#include "data/Sql.h"
#include "reports/Report.h"
#include "reports/cupom/CupomDados.h"

#include <QDate>
#include <QStringList>

namespace tkavlo::history {

// "01/03/2024 até 31/03/2024".
QString rotuloPeriodo(const QDate &inicio, const QDate &fim);

// The company lines of the two reprints' headers (four for the order receipt, five for the
// quotation print).
QStringList linhasEmpresaPedido(const sql::Row &gerenciador);
QStringList linhasEmpresaOrcamento(const sql::Row &gerenciador, const QDate &hoje);

// A listing: the company, the rows of the tab's list and the tab's period.
struct Listagem {
    sql::Row gerenciador;
    QList<sql::Row> linhas;
    QDate inicio, fim;
};

reports::Report pprNFCe(const Listagem &l, reports::Clock clock = {});
reports::Report pprPedidosListagem(const Listagem &l, reports::Clock clock = {});
reports::Report pprOrcamentoListagem(const Listagem &l, reports::Clock clock = {});

// A reprint: the company, the order or quotation row and its lines.
struct Reimpressao {
    sql::Row gerenciador;
    sql::Row documento;
    QList<sql::Row> itens;
};

reports::Report pprCupomFiscal(const Reimpressao &r, reports::Clock clock = {});
reports::Report pprOrcamento(const Reimpressao &r, reports::Clock clock = {});

} // namespace tkavlo::history
