#pragma once
#include "till/ItensCupomModel.h"
#include "till/TelaVenda.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tkavlo {

class WindowSession;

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
// Closing only minimises: the open sale stays. The rules are the sale-entry core's (kind CUPOM).
class TfrmCadNFCe : public TelaVenda {
    Q_OBJECT
public:
    explicit TfrmCadNFCe(WindowSession &principal);
    ~TfrmCadNFCe() override;

    // The add-item action: the product of produtoComCodigo, or else of produtoSemCodigo.
    void adicionaItem();
    // What leaving the barcode field (or Enter in it) does with its text.
    void codigoDeBarrasLido() override;
    // Minimises the window; the open sale stays as it is.
    void fecha() override;

    // Read and reset by the finalisation.
    bool vendaAberta() const { return statusVenda == QLatin1String("S") && m_venda.aberta(); }
    const QList<sql::Row> &itens() const { return m_itens.rows(); }
    // After the finalisation: no sale open, displays cleared.
    void reiniciaVenda();

    QPushButton *btnIniciarVenda;
    QPushButton *btnConsProdutos;
    QPushButton *btnAlteraQtde;
    QPushButton *btnCancelaItem;
    QPushButton *btnProdSemCodigo;
    QPushButton *btnCancelarVenda;
    QPushButton *btnDesconto;
    QPushButton *btnFinalizar;

    // Width the description column takes for a window `larguraJanela` pixels wide.
    static int larguraDescricao(int larguraJanela);

protected:
    bool iniciaVenda() override;
    void pedidoImportado() override;
    bool emAndamento() const override { return statusVenda != QLatin1String("N"); }
    bool documentoAberto() const override { return vendaAberta(); }
    void abreFinalizacao() override;
    Solicitante solicitante() const override { return Solicitante::ch_cadNfe; }
    void documentoCancelado() override;
    void itemAdicionado(const sql::Row &item) override;
    void produtoPesquisado(const sql::Row &produto) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void montaTela();
    // The columns' widths for the window's width (the description's by larguraDescricao).
    void ajustaColunas();
    // Measures the texts of rows `primeira`..`ultima` (all rows when `desdeOInicio`); true when the widest
    // text of a column changed, so the columns are fitted again.
    bool mediuFigurasMaiores(int primeira, int ultima, bool desdeOInicio);
    QList<int> m_figuraMaisLarga = QList<int>(ItensCupomModel::NumColunas, 0);
    void ofereceVendaDeixadaAberta();
    void limpaEntrada();

    ItensCupomModel m_itens;
    bool m_mostrada = false;
};

extern QPointer<TfrmCadNFCe> frmCadNFCe;

} // namespace tkavlo
