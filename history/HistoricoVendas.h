#pragma once
#include "history/HistoricoConsultas.h"
#include "reports/ReportPreviewDialog.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tkavlo {

class CampoCodigo;
class WindowSession;
namespace fiscal {
class NFeEngine;
}
namespace history {
class GradeModel;
}

// "TRAVEK - Histórico de Vendas Consumidor": the current company's quotations, orders and
// NFC-e documents of a period with their lines and payments; reprints (the DANFE from the
// stored authorised XML, the order receipt, the quotation print), period listings in the
// report viewer, and the DANFE with its XML sent by e-mail; an authorised NFC-e cancelled and
// a gap of the numbering voided at the tax authority. "Transmissão" settles an NFC-e whose
// outcome is unknown (as the reconciliation does) or shows the authority's answer.
class TfrmHistoricoVendas : public QWidget {
    Q_OBJECT
public:
    enum Aba { AbaOrcamentos = 0, AbaPedidos = 1, AbaNfce = 2 };

    explicit TfrmHistoricoVendas(WindowSession &principal);
    ~TfrmHistoricoVendas() override;

    // "&Pesquisar" of each tab.
    void pesquisaNfce();
    void pesquisaPedidos();
    void pesquisaOrcamentos();
    // NFC-e tab buttons.
    void reimprimeNfce();
    void relatorioNfce();
    void transmissao();
    void enviaNfceEmail();
    // Cancels the current authorised NFC-e (administrator, justification, the state's deadline)
    // and prints its cancellation DANFE; voids a gap of the company's numbering.
    void cancelaNfce();
    void inutilizaNumeracao();
    // Orders and quotations tab buttons.
    void reimprimePedido();
    void listagemPedidos();
    void reimprimeOrcamento();
    void listagemOrcamentos();

    // The lists as loaded (main lists and the detail lists of their current rows).
    const QList<sql::Row> &nfces() const;
    const QList<sql::Row> &produtosNfce() const;
    const QList<sql::Row> &pagamentosNfce() const;
    const QList<sql::Row> &pedidos() const;
    const QList<sql::Row> &itensPedido() const;
    const QList<sql::Row> &orcamentos() const;
    const QList<sql::Row> &itensOrcamento() const;
    history::GradeModel *modeloNfce() const { return m_nfce; }

    // Where the DANFE pages go when printed (the company's IMPRESSORA_NFCE through CUPS; the
    // preview when the machine has no such printer).
    std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)> imprimirDanfe =
        reports::printOrPreview;

    QTabWidget *pgcHistorico;
    QLabel *stbHistorico;
    QPushButton *btnSair;

    QDateEdit *dtpOrcInicial, *dtpOrcFinal;
    CampoCodigo *edtOrcRepresentante;
    QLineEdit *edtOrcCaixa;
    QPushButton *btnOrcPesquisar, *btnOrcReimprimir, *btnOrcListagem;
    QTableView *grdOrcamentos, *grdOrcamentosItens;

    QDateEdit *dtpPedInicial, *dtpPedFinal;
    CampoCodigo *edtPedRepresentante;
    QLineEdit *edtPedCaixa;
    QPushButton *btnPedPesquisar, *btnPedReimprimir, *btnPedListagem;
    QTableView *grdPedidos, *grdPedidosItens;

    QDateEdit *dtpNfceInicial, *dtpNfceFinal;
    QLineEdit *edtNfceCaixa, *edtNfceCpf;
    QPushButton *btnNfcePesquisar;
    QCheckBox *chkTransmitidos;
    CampoCodigo *edtNfceRepresentante, *edtNfceCliente, *edtNfceForma;
    QTableView *grdNfce, *grdNfceProdutos, *grdNfcePagamentos;
    QPushButton *btnNfceReimprimir, *btnNfceRelatorio, *btnNfceTransmissao, *btnNfceEmail;
    QPushButton *btnNfceCancelar, *btnNfceInutilizar;
    // The clock of the cancellation's deadline.
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *criaAbaOrcamentos();
    QWidget *criaAbaPedidos();
    QWidget *criaAbaNfce();
    void criaModelos();
    // Follows the current row of a main list with its detail lists.
    void segue(QTableView *grade, const std::function<void(int row)> &recarrega);
    void carregado(QTableView *grade, history::GradeModel *modelo, QList<sql::Row> rows);
    void recarregaNfce(int row);
    void recarregaPedido(int row);
    void recarregaOrcamento(int row);
    // The current row of a list whose code field is filled, or nothing.
    std::optional<sql::Row> atual(QTableView *grade, history::GradeModel *modelo, const QString &codigo) const;
    // Settles an NFC-e whose outcome is unknown and says how it ended; false when it was no
    // longer waiting for a verdict.
    bool resolveNfce(const sql::Row &nfce);
    // The current row for a print, or "Não Existe Registro para Impressão".
    std::optional<sql::Row> registroParaImpressao(QTableView *grade, history::GradeModel *modelo,
                                                 const QString &codigo) const;
    // Loads the current NFC-e's stored XML into the engine; its path.
    QString carregaXml(const sql::Row &nfce);
    int empresa() const;
    QString home() const;

    WindowSession &m_principal;
    std::unique_ptr<fiscal::NFeEngine> m_engine;
    history::GradeModel *m_nfce, *m_nfceProdutos, *m_nfcePagamentos;
    history::GradeModel *m_pedidos, *m_pedidosItens;
    history::GradeModel *m_orcamentos, *m_orcamentosItens;
};

extern QPointer<TfrmHistoricoVendas> frmHistoricoVendas;

} // namespace tkavlo
