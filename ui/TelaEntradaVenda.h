#pragma once
#include "sale/SaleEntry.h"

#include <QHash>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace tkavlo {

class WindowSession;

// What the four sale-entry windows (the two sale screens, orders, quotations) share, over
// the sale-entry core of their kind: the entry line (barcode, quantity), the item grid, the
// quantity and total displays, the keys (F2 to F10 run the window's actions, Esc leaves
// unless a document is open, Enter reads the barcode or moves on) and the error guard.
class TelaEntradaVenda : public QWidget {
    Q_OBJECT
    // Read by the main window before the program ends.
    Q_PROPERTY(bool vendaEmAndamento READ vendaEmAndamento)
public:
    TelaEntradaVenda(WindowSession &principal, TipoDocumento tipo);
    ~TelaEntradaVenda() override;

    SaleEntry &venda() { return m_venda; }
    // Recomputes the totals on the server and shows them.
    void atualizaTotais();
    bool vendaEmAndamento() const { return emAndamento(); }
    // Leaves the window (minimised or closed, as the window decides).
    virtual void fecha() = 0;
    // Esc, or "Sair (ESC)" clicked: leaves the window unless a document is being entered
    // ("Venda em andamento!").
    void pedeSaida();

    QTableView *grdItens;
    QLineEdit *edtCodigoBarras;
    QLineEdit *edtQuantidade;
    QLabel *lblQuantidade;
    QLabel *lblTotal;

protected:
    // The action of a function key; false when the window has none for it. By default the
    // command button whose caption names the key ("(F2)") is pressed.
    virtual bool teclaDeFuncao(int key);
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
    // Shows the core's texts for a refused product: error boxes and plain messages.
    static void mostraAvisos(const QList<Aviso> &avisos);
    // Adds the product named by `chave` to the open document with the quantity of the entry
    // line: the core's refusals shown, the price asked for when the product has none, the entry
    // line reset and the totals shown. Returns the item as stored, or nothing when none was added.
    std::optional<sql::Row> registraProduto(const ChaveProduto &chave);

    // F2's buyer: the till number checked, "Insira o CPF" asked and the CPF checked ("CPF
    // inválido!"). The CPF typed (empty: none), or nothing when no sale may start.
    std::optional<QString> perguntaCpf();
    // F5 on the open document: the administrator, "Insira o Item a ser cancelado", the core's
    // cancellation. False when nothing was cancelled for the window to reload.
    bool cancelaItemPedido();
    // F8 on the open document: the administrator, the item and value prompts ("%" for a
    // percentage), the core's discount. False when nothing was asked.
    bool descontoPedido();
    // F10: the description of the item in grid row `linha` through "TRAVEK - Alteração de
    // descrição:". False when nothing changed.
    bool alteraDescricaoPedida(const sql::Row &item);

    // The entry line: "Código de Barras" (typed letters in upper case), "Quant.", "Quantidade:", "Total:".
    QGridLayout *linhaDeEntrada();
    // A command button with its two-line caption ("&Iniciar Venda" / "(F2)"); the key presses it.
    QPushButton *botaoDeComando(const char *nome, const QString &texto, const QString &tecla);
    // The NFC-e status picture: 17 (the company issues NFC-e) or 18.
    static QPixmap imagemStatus(int indice);
    // Shows the picture at `caminho` in `imagem` (nothing when empty or unreadable).
    static void carregaLogo(QLabel *imagem, const QString &caminho);
    // A double click on the logo: a picture chosen in a file chooser is shown in `imagem` and
    // becomes the company's CAMINHO_LOGOTIPO_NFCE.
    void trocaLogo(QLabel *imagem);

    WindowSession &m_principal;
    SaleEntry m_venda;

private:
    bool teclaDaEntrada(QObject *watched, int key);
    // The quantity typed after F4, checked as the box is left: a bad one is shown in an error
    // box and the focus goes back to the box, which keeps the text.
    bool quantidadeAceita();
    void carregaUsuario();

    int m_tipoUsuario = 0;
    QHash<int, QPushButton *> m_botoesPorTecla;
};

} // namespace tkavlo
