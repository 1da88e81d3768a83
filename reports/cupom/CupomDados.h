#pragma once
#include "../ReportData.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace tkavlo::reports {

// What the non-fiscal sale receipts print, as the finalisation window holds it: rows with
// the database's column names (as tkavlo::sql::select returns them).
struct CupomDados {
    DataRow gerenciador;   // GERENCIADOR: RAZAO_SOCIAL, FANTASIA, ENDERECO, NUMERO, COMPLEMENTO, BAIRRO,
                           // CIDADE, UF, CEP, CNPJ, INSCRICAO_ESTADUAL, FONE1, CAMINHO_LOGOTIPO,
                           // OBSERVACAO_NFCE
    DataRow cupom;         // CUPOM: COD_CUPOM, DATA_EMISSAO, SUBTOTAL, DESCONTO, VALOR_TOTAL,
                           // VLR_APROX_IMPOSTOS
    QList<DataRow> itens;  // CUPOM_ITENS in the sale's order: COD_PRODUTO, DESCRICAO, VALOR_UNITARIO,
                           // QUANTIDADE, DESCONTO, VALOR_TOTAL
    QString troco;         // the change box's text (edtTroco), printed unchanged
    QString identificacao; // the sale screen's CPF label ("Sem Identificação" or the CPF)
};

// Where the receipts read "today" from (weekday line, printed date and time).
using Clock = std::function<QDateTime()>;

} // namespace tkavlo::reports
