#pragma once
#include "ItensCupomModel.h"
#include "VendaCupom.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tkavlo {

class TfrmPrincipal;

// Sale state of the first sale screen: "N" no sale open, "S" a sale is open.
extern QString statusVenda;
// Barcode of the product being added (set when the barcode field is left).
extern QString produtoComCodigo;
// travek.ini CSC/ID_CSC, read when the sale screen is created.
extern QString idCSC;

// "TRAVEK - NFC-e": the first sale screen. F2 starts a sale (CUPOM row), every
// product rung up is stored at once as a CUPOM_ITENS row and the totals are
// recomputed on the server; F4 quantity, F5 cancel item, F7 cancel sale, F8
// discount (the last three behind the administrator authorisation), F3 price
// check, F6 product search, F9 finalisation; an order can be imported by number.
// Closing only minimises: the open sale stays.
class TfrmCadNFCe : public QWidget {
    Q_OBJECT
public:
    explicit TfrmCadNFCe(TfrmPrincipal &principal);
    ~TfrmCadNFCe() override;

    // Actions (the buttons and function keys run these).
    void actIniciarVenda();     // F2
    void actConsultaProdutos(); // F3
    void actAlteraQuantidade(); // F4
    void actCancelaItem();      // F5
    void actProdutoSemCodigo(); // F6
    void actCancelarVenda();    // F7
    void actDesconto();         // F8
    void actFinalizar();        // F9
    void actImportarPedido();   // "&Importar"
    void actAlteraLogo();       // double click on the logo
    // The add-item action: the product of produtoComCodigo, or else of produtoSemCodigo.
    void adicionaItem();
    // What leaving the barcode field (or Enter in it) does with its text.
    void codigoDeBarrasLido();
    // Minimises the window; the open sale stays as it is.
    void fecha();

    // Read and reset by the finalisation.
    bool vendaAberta() const { return statusVenda == QLatin1String("S") && m_venda.aberta(); }
    VendaCupom &venda() { return m_venda; }
    const QList<sql::Row> &itens() const { return m_itens.rows(); }
    // Recomputes the totals on the server and shows them.
    void atualizaTotais();
    // After the finalisation: no sale open, displays cleared.
    void reiniciaVenda();

    QTableView *grdItens;
    QLabel *lblCupom;
    QLabel *lblCPF;
    QLineEdit *edtCodigoBarras;
    QLineEdit *edtQuantidade;
    QLabel *lblQuantidade;
    QLabel *lblTotal;
    QLabel *lblUsuario;
    QLabel *imgStatusNFCe;
    QLabel *Label7;
    QPushButton *btnIniciarVenda;
    QPushButton *btnConsProdutos;
    QPushButton *btnAlteraQtde;
    QPushButton *btnCancelaItem;
    QPushButton *btnProdSemCodigo;
    QPushButton *btnCancelarVenda;
    QPushButton *btnDesconto;
    QPushButton *btnFinalizar;
    QLineEdit *edtPedido;
    QPushButton *btnImportar;
    QLabel *imgLogo;
    QLabel *lblSair;

    // Width the description column takes for a window `larguraJanela` pixels wide.
    static int larguraDescricao(int larguraJanela);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void montaTela();
    void carregaLogo(const QString &caminho);
    void carregaUsuario();
    bool teclaDeFuncao(int key);
    // Runs an action; an error it raises is shown in an error box and ends it.
    void protegido(const std::function<void()> &acao);
    bool iniciaVenda();
    void adicionaItemSemProtecao();
    void recarregaItens();
    void mostraTotais(double quantidade, double total);
    void limpaEntrada();
    bool autoriza();

    TfrmPrincipal &m_principal;
    VendaCupom m_venda;
    ItensCupomModel m_itens;
    int m_tipoUsuario = 0;
    bool m_mostrada = false;
    bool m_lendoCodigo = false;
};

extern QPointer<TfrmCadNFCe> frmCadNFCe;

} // namespace tkavlo
