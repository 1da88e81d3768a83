#pragma once
#include "sale/SaleEntry.h"
#include "ui/LookupRequest.h"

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

class ModeloItens;
class WindowSession;

// What the four sale-entry windows (the two sale screens, orders, quotations) share, over
// the sale-entry core of their kind: the entry line (barcode, quantity), the item grid, the
// quantity and total displays, the keys (F2 to F10 run the window's actions, Esc leaves
// unless a document is open, Enter reads the barcode or moves on), the error guard, the
// actions of F3 to F10 over the core and, where a window has them, the customer and
// representative fields. A window adds its F2, its own fields and what its hooks say.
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
    // Leaves the window: by default it is closed (an open document stays stored as it is).
    virtual void fecha();
    // Esc, or "Sair (ESC)" clicked: leaves the window unless a document is being entered
    // ("Venda em andamento!").
    void pedeSaida();

    // The actions of the command buttons F2 to F10 (a button made by botaoDeComando for one of
    // these keys runs its action).
    void actIniciarVenda();     // F2: a document started
    void actConsultaProdutos(); // F3: the price check
    void actAlteraQuantidade(); // F4: into the quantity box
    void actCancelaItem();      // F5: an item of the open document cancelled
    void actProdutoSemCodigo(); // F6: the product search; the product chosen is added
    void actCancelarVenda();    // F7: the open document cancelled
    void actDesconto();         // F8: a discount on an item of the open document
    void actFinalizar();        // F9: the finalisation of the open document
    void actAlteraDescricao();  // F10: the description of the selected item (or the last)
    // What Enter (or leaving the field) does with the barcode field's text: the product added.
    virtual void codigoDeBarrasLido();

    QTableView *grdItens;
    QLineEdit *edtCodigoBarras;
    QLineEdit *edtQuantidade;
    QLabel *lblQuantidade;
    QLabel *lblTotal;
    // The message line of the status bar.
    QLabel *Label7;

    // When its finalisation window closes (the document concluded or still open): the window in
    // front again, maximised, its message cleared and the barcode field focused.
    void retoma();

protected:
    // The action of a function key; false when the window has none for it. By default the
    // command button whose caption names the key ("(F2)") is pressed.
    virtual bool teclaDeFuncao(int key);
    // Whether a document is being entered (Esc is then refused with "Venda em andamento!").
    virtual bool emAndamento() const { return m_venda.aberta(); }
    // Whether the window has a document open for the actions to work on.
    virtual bool documentoAberto() const { return m_venda.aberta(); }
    // F2: starts a document and fills the window's displays; false when none was started.
    virtual bool iniciaVenda() = 0;
    // F9 on the open document: the window hands it to its finalisation.
    virtual void abreFinalizacao() = 0;
    // Who asks the product and company searches (the search tells the caller apart by it).
    virtual Solicitante solicitante() const = 0;
    // F5 or F8 with no document open: by default nothing.
    virtual void semDocumentoAberto() {}
    // After F7 cancelled the document (totals and grid already cleared): the window's own displays.
    virtual void documentoCancelado() {}
    // The item just stored by a scan or a search: by default the grid is read again.
    virtual void itemAdicionado(const sql::Row &item);
    // The row the product search handed back (empty: nothing chosen): by default its product added.
    virtual void produtoPesquisado(const sql::Row &produto);
    // The customer typed made the NFC-e's buyer `cpf` (empty: none).
    virtual void compradorMudou(const QString &cpf) { Q_UNUSED(cpf); }
    // The customer or representative of the open document changed in the core.
    virtual void cabecalhoMudou() {}

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab goes from the barcode to the quantity, then through `campos` in order.
    void ordemDeTab(const QList<QWidget *> &campos);
    // The window as the main window's area shows it: its sub-window, or itself.
    QWidget *moldura();
    // Runs an action; an error it raises is shown in an error box and ends it.
    bool protegido(const std::function<void()> &acao);
    // Refuses (throws) when the open sale's NFC-e forbids changing it.
    void confereAlteravel();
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

    // The grid shows `modelo`, the window's item model.
    void defineModelo(ModeloItens &modelo);
    // The open document's items read again, the last one selected and in view.
    void recarregaItens();
    void mostraUltimoItem();
    // Adds the product to the open document ("Venda não inicializada!" when none is open); a
    // dialog shown meanwhile does not read the barcode field again. The field is cleared after.
    void adicionaProduto(const ChaveProduto &chave);

    // The customer and the representative of a window that has them: a code field, its "..."
    // search and the name display. The code is given to the core when the field is left or a
    // company is picked ("Cliente Não Cadastrado", "Representante Não Cadastrado").
    struct CamposEmpresa {
        QLineEdit *codigo;
        QPushButton *pesquisa;
        QLineEdit *nome;
    };
    void usaCliente(const CamposEmpresa &campos);
    void usaRepresentante(const CamposEmpresa &campos);
    void clienteLido();
    void representanteLido();

    // The entry line: "Código de Barras" (typed letters in upper case), "Quant.", "Quantidade:", "Total:".
    QGridLayout *linhaDeEntrada();
    // A command button with its two-line caption ("&Iniciar Venda" / "(F2)"); the key presses it.
    QPushButton *botaoDeComando(const char *nome, const QString &texto, const QString &tecla);
    // The command buttons of F2 to `ultima` (Qt::Key_F9 or Qt::Key_F10), in key order, with the
    // usual captions ("&Iniciar Venda" to "&Altera Nome") except where `textos` words a key its way.
    QList<QPushButton *> botoesDeComando(int ultima, const QHash<int, QString> &textos = {});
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
    void ligaAcaoDaTecla(QPushButton *botao, int tecla);
    // F5 or F8: the change asked for through `pedido`, then the grid and totals read again.
    void mudaItem(bool (TelaEntradaVenda::*pedido)());
    void pesquisaEmpresa(int tipo, QLineEdit *codigo, void (TelaEntradaVenda::*lido)());

    ModeloItens *m_modelo = nullptr;
    std::optional<CamposEmpresa> m_cliente;
    std::optional<CamposEmpresa> m_representante;
    bool m_lendo = false;
    int m_tipoUsuario = 0;
    QHash<int, QPushButton *> m_botoesPorTecla;
};

} // namespace tkavlo
