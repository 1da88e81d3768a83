#include "checkout/ConclusaoVenda.h"

#include "checkout/SaleBookkeeping.h"
#include "reports/DisplayFormat.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/UnitOfWork.h"

namespace tkavlo {

ResultadoConclusao ConclusaoVenda::conclui(const VendaFechada &venda, const ProgressoNfce &progresso)
{
    IniFile(InstallFolder::handOffFile())
        .writeString(ini::Finaliza, ini::Troco, reports::formatNumber(venda.troco, QStringLiteral("######0.00")));
    ResultadoConclusao r;
    // An NFC-e entered directly (second layout) is issued whatever the company record says now.
    if (venda.tipo == TipoDocumento::Nfce) {
        r.nfce = criaEstradaNFCe()->emite(m_db, venda, progresso);
        r.erroImpressao = r.nfce->erroImpressao;
        return r;
    }
    switch (venda.gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt()) {
    case 0:
        // Booked first: a receipt on paper or on disk always stands for a booked sale. A run
        // killed in between leaves a booked sale without its receipt, which can be made again.
        checkout::SaleBookkeeping(m_db).concluirCupom(venda.codGerenciador, venda.numero,
                                                      venda.documento.value(QStringLiteral("VALOR_TOTAL")).toDouble());
        try {
            m_recibos.pprCupom(dadosRecibo(venda));
        } catch (const std::exception &e) {
            r.erroImpressao = QStringLiteral("A venda %1 foi concluída (estoque e caixa lançados), mas o recibo não foi "
                                             "impresso: %2")
                                  .arg(venda.numero)
                                  .arg(QString::fromUtf8(e.what()));
        }
        break;
    case 1:
        r.nfce = criaEstradaNFCe()->emite(m_db, venda, progresso);
        r.erroImpressao = r.nfce->erroImpressao;
        break;
    case 2:
        m_recibos.pprCupomA4(dadosRecibo(venda));
        break;
    default:
        break;
    }
    return r;
}

} // namespace tkavlo
