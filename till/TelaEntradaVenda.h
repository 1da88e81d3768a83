#pragma once
#include "sale/SaleEntry.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTableView;

namespace tkavlo {

class TfrmPrincipal;

// What the four sale-entry windows (the two sale screens, orders, quotations) share, over
// the sale-entry core of their kind: the entry line (barcode, quantity), the item grid, the
// quantity and total displays, the keys (F2 to F10 run the window's actions, Esc leaves
// unless a document is open, Enter reads the barcode or moves on) and the error guard.
class TelaEntradaVenda : public QWidget {
    Q_OBJECT
    // Read by the main window before the program ends.
    Q_PROPERTY(bool vendaEmAndamento READ vendaEmAndamento)
public:
    TelaEntradaVenda(TfrmPrincipal &principal, TipoDocumento tipo);
    ~TelaEntradaVenda() override;

    SaleEntry &venda() { return m_venda; }
    // Recomputes the totals on the server and shows them.
    void atualizaTotais();
    bool vendaEmAndamento() const { return emAndamento(); }
    // Leaves the window (minimised or closed, as the window decides).
    virtual void fecha() = 0;

    QTableView *grdItens;
    QLineEdit *edtCodigoBarras;
    QLineEdit *edtQuantidade;
    QLabel *lblQuantidade;
    QLabel *lblTotal;
    // "NFCe:" picture of the status line: 17 when the company issues NFC-e, else 18 (the
    // main window's image list positions); the shown one is in the property "imagem".
    QLabel *imgStatusNFCe;

protected:
    // The action of a function key; false when the window has none for it.
    virtual bool teclaDeFuncao(int key) = 0;
    // What Enter (or leaving the field) does with the barcode field's text.
    virtual void codigoDeBarrasLido() = 0;
    // Whether a document is being entered (Esc is then refused with "Venda em andamento!").
    virtual bool emAndamento() const { return m_venda.aberta(); }

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Runs an action; an error it raises is shown in an error box and ends it.
    bool protegido(const std::function<void()> &acao);
    // The administrator authorisation with the logged-in user's kind.
    bool autoriza();
    void mostraTotais(double quantidade, double total);
    void mostraStatusNfce(bool emiteNfce);
    // Shows the core's texts for a refused product: error boxes and plain messages.
    static void mostraAvisos(const QList<Aviso> &avisos);
    // Adds the product named by `chave` to the open document with the quantity of the entry
    // line: the core's refusals shown, the price asked for when the product has none, the entry
    // line reset and the totals shown. Returns the item as stored, or nothing when none was added.
    std::optional<sql::Row> registraProduto(const ChaveProduto &chave);

    TfrmPrincipal &m_principal;
    SaleEntry m_venda;

private:
    bool teclaDaEntrada(QObject *watched, int key);
    // The quantity typed after F4, checked as the box is left: a bad one is shown in an error
    // box and the focus goes back to the box, which keeps the text.
    bool quantidadeAceita();
    void carregaUsuario();

    int m_tipoUsuario = 0;
};

} // namespace tkavlo
