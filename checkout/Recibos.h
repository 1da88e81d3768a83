#pragma once
#include "data/Sql.h"

#include <QList>
#include <QString>

namespace tkavlo {

// What the non-fiscal receipts print: the company record, the sale's CUPOM row
// and its items (in the sale screen's order), the change text of the finalisation
// window as shown, and the buyer identification of the sale screen.
struct DadosRecibo {
    sql::Row gerenciador;
    sql::Row cupom;
    QList<sql::Row> itens;
    QString troco;
    QString identificacao;
};

// The two non-fiscal receipts of "Finalizar": the 80 mm roll receipt printed at once
// on the default printer (pprCupom, TIPO_CUPOM 0) and the A4 receipt shown in a
// preview window (pprCupomA4, TIPO_CUPOM 2). Both throw with a Portuguese message
// when they cannot print (an unreadable logo, no printer).
class ImpressoraRecibos {
public:
    virtual ~ImpressoraRecibos() = default;
    virtual void pprCupom(const DadosRecibo &dados) = 0;
    virtual void pprCupomA4(const DadosRecibo &dados) = 0;
};

// The receipts in force, and a way to put others in place (tests; nullptr restores).
ImpressoraRecibos &recibos();
void setRecibos(ImpressoraRecibos *impressora);

} // namespace tkavlo
