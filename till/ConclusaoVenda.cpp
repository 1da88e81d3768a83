#include "till/ConclusaoVenda.h"

#include "checkout/SaleBookkeeping.h"
#include "reports/DisplayFormat.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/UnitOfWork.h"

namespace tkavlo {

bool ConclusaoVenda::emiteNfce(const VendaFechada &venda)
{
    // An NFC-e entered directly (second layout) is issued whatever the company record says now.
    return venda.tipo == TipoDocumento::Nfce || venda.gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt() == 1;
}

ResultadoConclusao ConclusaoVenda::conclui(const VendaFechada &venda, const ProgressoNfce &progresso)
{
    IniFile(InstallFolder::handOffFile())
        .writeString(ini::Finaliza, ini::Troco, reports::formatNumber(venda.troco, QStringLiteral("######0.00")));
    ResultadoConclusao r;
    if (emiteNfce(venda)) {
        r.nfce = criaEstradaNFCe()->emite(m_db, venda, progresso);
        r.erroImpressao = r.nfce->erroImpressao;
        return r;
    }
    switch (venda.gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt()) {
    case 0:
        // Booked first: the receipt is printed after, and a printing failure never undoes the sale.
        checkout::SaleBookkeeping(m_db).concluirCupom(venda.codGerenciador, venda.numero,
                                                      venda.documento.value(QStringLiteral("VALOR_TOTAL")).toDouble());
        r.erroImpressao = imprimeRecibo([&] { m_recibos.pprCupom(dadosRecibo(venda)); });
        break;
    case 2:
        r.erroImpressao = imprimeRecibo([&] { m_recibos.pprCupomA4(dadosRecibo(venda)); });
        break;
    default:
        break;
    }
    return r;
}

} // namespace tkavlo
