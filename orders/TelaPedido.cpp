/*
 * Gives the order and quotation windows their shared screen and behaviour on top of
 * TelaEntradaVenda. The constructor picks grid columns and texts by document type and builds the
 * layout; each start then creates a document in m_venda and loads the panel from its header. Typed
 * freight goes to the document when its field is left, the other panel fields at the latest when
 * the finalisation opens. The finalisation works on this same window and calls reinicia once the
 * document is booked.
 */
#include "orders/TelaPedido.h"
#include "ui/LargurasDaGrade.h"

#include "sale/NumeroDigitado.h"
#include "ui/Dialogs.h"
#include "ui/Formats.h"
#include "ui/WindowSession.h"
#include "ui/Finalizacoes.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

namespace {

// Each entry gives field, heading, number format, alignment and width. Quotations get eight
// columns, with a separate products value, and orders seven. Decimals differ too: quantities have
// three places in a quotation and two in an order, unit prices three and four. Both lists need
// DESCRICAO, which montaTela looks up by name as the column that stretches.
QList<ItensDocumentoModel::Coluna> colunasDo(TipoDocumento tipo)
{
    using C = ItensDocumentoModel::Coluna;
    const Qt::Alignment centro = Qt::AlignHCenter;
    if (tipo == TipoDocumento::Orcamento)
        return {C{"NRO_ITEM", "Item", {}, Qt::AlignLeft, 26}, C{"DESCRICAO", "Descrição", {}, Qt::AlignLeft, 304},
                C{"UNIDADE", "UN", {}, centro, 44}, C{"QUANTIDADE", "Qtde", "#######0.000", Qt::AlignRight, 60},
                C{"VALOR_UNITARIO", "Vlr.Unit.", "#######0.000", Qt::AlignRight, 56},
                C{"VALOR_PRODUTOS", "Vlr Produtos", "#######0.00", Qt::AlignRight, 80},
                C{"DESCONTO", "Desconto", "#######0.00", Qt::AlignRight, 52},
                C{"VALOR_TOTAL", "Vlr Total", "#######0.00", Qt::AlignRight, 76}};
    return {C{"NRO_ITEM", "Item", {}, centro, 38}, C{"DESCRICAO", "Descrição", {}, Qt::AlignLeft, 264},
            C{"UNIDADE", "UN", {}, centro, 53}, C{"QUANTIDADE", "Qtde", "#######0.00", Qt::AlignRight, 62},
            C{"VALOR_UNITARIO", "Vlr.Unit.", "#######0.0000", Qt::AlignRight, 75},
            C{"DESCONTO", "Desconto", "#######0.00", Qt::AlignRight, 57},
            C{"VALOR_TOTAL", "Vlr Total", "#######0.00", Qt::AlignRight, 82}};
}

} // namespace

// m_itens gets its columns before montaTela runs, which attaches the model to the grid and reads
// its widths. nomeFinalizacao is kept as a key for Finalizacoes and must be registered there with
// the same spelling.
TelaPedido::TelaPedido(WindowSession &principal, TipoDocumento tipo, const QString &nomeFinalizacao)
    : TelaEntradaVenda(principal, tipo), m_itens(colunasDo(tipo)), m_nomeFinalizacao(nomeFinalizacao)
{
    const bool orcamento = tipo == TipoDocumento::Orcamento;
    setWindowTitle(orcamento ? QStringLiteral("TRAVEK - Orçamentos") : QStringLiteral("TRAVEK - Pedidos"));
    setProperty("maximizada", true);
    montaTela(orcamento ? QStringLiteral("Orçamentos") : QStringLiteral("Pedidos"));
}

void TelaPedido::montaTela(const QString &titulo)
{
    // The # selectors find widgets by object name, so a renamed object silently loses its style.
    setStyleSheet(QStringLiteral(
        "TelaPedido { background: #eef2f6; }"
        "#lblTitulo { font-size: 20pt; font-weight: bold; color: #1f4e79; }"
        "#lblCupom { font-size: 20pt; font-weight: bold; }"
        "#edtCodigoBarras, #edtQuantidade { font-size: 18pt; padding: 3px; }"
        "#lblQuantidade { font-size: 16pt; font-weight: bold; color: #1f4e79; }"
        "#lblTotal { font-size: 26pt; font-weight: bold; color: #0b6e2e; background: white; padding: 2px 10px; }"
        "QTableView { background: white; font-size: 11pt; }"
        "QPushButton { font-weight: bold; }"
        "#btnFinalizar { background: #0b6e2e; color: white; }"
        "#lblSair { color: #1f4e79; text-decoration: underline; font-weight: bold; }"
        "#Label7 { color: #a01010; font-weight: bold; }"));

    auto *lblTitulo = new QLabel(titulo, this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    lblCupom = new QLabel(this);
    lblCupom->setObjectName(QStringLiteral("lblCupom"));
    lblCupom->setMinimumWidth(100);
    auto *cab = new QHBoxLayout;
    cab->addWidget(lblTitulo);
    cab->addStretch();
    auto *tituloCupom = new QLabel(QStringLiteral("Cupom"), this);
    cab->addWidget(tituloCupom);
    cab->addWidget(lblCupom);
    // The suite calls the number "Cupom" here too; the tip says whose number it is.
    const bool orcamento = m_venda.regras().tipo == TipoDocumento::Orcamento;
    const QString numeroDe = orcamento ? QStringLiteral("Número do orçamento") : QStringLiteral("Número do pedido");
    tituloCupom->setToolTip(numeroDe);
    lblCupom->setToolTip(numeroDe);

    defineModelo(m_itens);
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->hide();
    // Without focus the grid can't take the keyboard from the entry fields when a line is clicked.
    grdItens->setFocusPolicy(Qt::NoFocus);
    // The description takes the room a maximised window has to spare.
    instalaLarguras(grdItens, m_itens.larguras(), m_itens.colunaDe(QStringLiteral("DESCRICAO")));

    // Customer, representative, notes, freight.
    edtCliente = new QLineEdit(this);
    edtCliente->setObjectName(QStringLiteral("edtCliente"));
    btnCliente = new QPushButton(QStringLiteral("..."), this);
    btnCliente->setObjectName(QStringLiteral("btnCliente"));
    edtNome = new QLineEdit(this);
    edtNome->setObjectName(QStringLiteral("edtNome"));
    edtNome->setMaxLength(100);
    edtRepresentante = new QLineEdit(this);
    edtRepresentante->setObjectName(QStringLiteral("edtRepresentante"));
    edtNomeRepresentante = new QLineEdit(this);
    edtNomeRepresentante->setObjectName(QStringLiteral("edtNomeRepresentante"));
    edtNomeRepresentante->setReadOnly(true);
    btnRepresentante = new QPushButton(QStringLiteral("..."), this);
    btnRepresentante->setObjectName(QStringLiteral("btnRepresentante"));
    memObservacoes = new QPlainTextEdit(this);
    memObservacoes->setObjectName(QStringLiteral("memObservacoes"));
    // Tab would otherwise be typed into the notes instead of moving to the freight field.
    memObservacoes->setTabChangesFocus(true);
    edtFrete = new QLineEdit(QStringLiteral("0,00"), this);
    edtFrete->setObjectName(QStringLiteral("edtFrete"));
    edtFrete->setAlignment(Qt::AlignRight);
    for (QPushButton *b : {btnCliente, btnRepresentante})
        b->setMaximumWidth(32);
    usaCliente({edtCliente, btnCliente, edtNome});
    usaRepresentante({edtRepresentante, btnRepresentante, edtNomeRepresentante});
    auto *painel = new QGridLayout;
    painel->addWidget(new QLabel(QStringLiteral("Cliente"), this), 0, 0);
    painel->addWidget(edtCliente, 0, 1);
    painel->addWidget(btnCliente, 0, 2);
    painel->addWidget(new QLabel(QStringLiteral("Nome"), this), 1, 0);
    painel->addWidget(edtNome, 1, 1, 1, 2);
    painel->addWidget(new QLabel(QStringLiteral("Representante"), this), 2, 0);
    painel->addWidget(edtRepresentante, 2, 1);
    painel->addWidget(btnRepresentante, 2, 2);
    painel->addWidget(edtNomeRepresentante, 3, 1, 1, 2);
    painel->addWidget(new QLabel(QStringLiteral("Observações"), this), 4, 0, Qt::AlignTop);
    painel->addWidget(memObservacoes, 4, 1, 1, 2);
    painel->addWidget(new QLabel(QStringLiteral("Frete"), this), 5, 0);
    painel->addWidget(edtFrete, 5, 1, 1, 2);

    // Function buttons.
    const QList<QPushButton *> botoes = botoesDeComando(Qt::Key_F10);
    for (QPushButton *b : botoes) {
        b->setMinimumSize(140, 50);
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    // The buttons come in key order from F2, so position 0 is F2 and position 7 is F9, which opens
    // the finalisation. A change in that order would tie these two pointers to other buttons.
    btnIniciarVenda = botoes.at(0);
    btnIniciarVenda->setToolTip(orcamento ? QStringLiteral("Iniciar um novo orçamento")
                                          : QStringLiteral("Iniciar um novo pedido"));
    btnFinalizar = botoes.at(7);
    auto *comandos = new QGridLayout;
    // Three buttons to a row: index 7 lands in row 7 / 3 = 2, column 7 % 3 = 1, counted from 0.
    for (int i = 0; i < botoes.size(); ++i)
        comandos->addWidget(botoes[i], i / 3, i % 3);

    // Kept as a member because subclass constructors append their own controls through lateral()
    // after this method has run.
    m_lateral = new QVBoxLayout;
    m_lateral->addLayout(painel);
    m_lateral->addLayout(comandos);

    // Entry line and status line.
    auto *entrada = linhaDeEntrada();
    lblUsuario = new QLabel(this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    lblSair = new QLabel(QStringLiteral("Sair (ESC)"), this);
    lblSair->setObjectName(QStringLiteral("lblSair"));
    lblSair->setCursor(Qt::PointingHandCursor);
    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Usuário:"), this));
    status->addWidget(lblUsuario);
    status->addSpacing(20);
    status->addWidget(Label7, 1);
    status->addWidget(lblSair);

    auto *centro = new QHBoxLayout;
    centro->addWidget(grdItens, 1);
    centro->addLayout(m_lateral);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(10, 10, 10, 6);
    raiz->addLayout(cab);
    raiz->addLayout(centro, 1);
    raiz->addLayout(entrada);
    raiz->addLayout(status);

    ordemDeTab({edtCliente, edtNome, edtRepresentante, memObservacoes, edtFrete});
}

void TelaPedido::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window sees every key before its fields (also those a subclass added).
    installEventFilter(this);
    // Repeating this on each showing does no harm: Qt drops the earlier entry when the same filter
    // is installed again, so no event is handled twice.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    lblUsuario->setText(m_principal.FUsuario);
    Label7->clear();
    edtCodigoBarras->setFocus();
}

// Handles what differs from the base window and passes the rest on. Returning true swallows the
// event; returning false hands it to the widget without asking the base.
bool TelaPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == lblSair) {
        fecha();
        return true;
    }
    // No return here: the focus change still has to reach the base filter and the field after the
    // freight is read.
    if (event->type() == QEvent::FocusOut && watched == edtFrete)
        freteLido();
    if (event->type() == QEvent::KeyPress && watched == memObservacoes) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return false; // a line break in the notes
    }
    return TelaEntradaVenda::eventFilter(watched, event);
}

// ---- Start -------------------------------------------------------------------------

bool TelaPedido::iniciaVenda()
{
    // Checked before anything changes, so a refused start leaves the current document and the
    // fields untouched.
    if (!m_principal.caixaValido) {
        dialogs().error(QStringLiteral("O número do caixa (travek.ini, [CAIXA] COD_CAIXA) não é válido: "
                                       "o documento não pode ser iniciado."));
        return false;
    }
    m_venda.inicia(QString());
    // Read after inicia, which sets up the document. Whatever the panel showed before is
    // overwritten, including a freight typed before the start.
    const sql::Row &c = m_venda.cabecalho();
    edtCliente->setText(c.value("COD_CLIENTE").toString());
    edtNome->setText(c.value("OBSERVACAO_NOME").toString());
    memObservacoes->setPlainText(c.value("OBSERVACOES").toString());
    edtFrete->setText(QStringLiteral("0,00"));
    mostraRepresentante();
    m_itens.clear();
    mostraTotais(0, 0);
    lblCupom->setText(QString::number(m_venda.numero()));
    Label7->clear();
    edtCodigoBarras->setFocus();
    return true;
}

// Takes the representative from the header, not from the typed field, so it serves after a start
// and after an import alike. A null code blanks both boxes and skips the name lookup.
void TelaPedido::mostraRepresentante()
{
    const QVariant codigo = m_venda.cabecalho().value(QStringLiteral("COD_REPRESENTANTE"));
    edtRepresentante->setText(codigo.isNull() ? QString() : codigo.toString());
    edtNomeRepresentante->setText(codigo.isNull() ? QString() : m_venda.nomeDaEmpresa(codigo.toString()));
}

// ---- Lines, F7, F9 ---------------------------------------------------------------------

Solicitante TelaPedido::solicitante() const
{
    return m_venda.regras().tipo == TipoDocumento::Orcamento ? Solicitante::ch_orcamentos : Solicitante::ch_pedidos;
}

void TelaPedido::produtoPesquisado(const sql::Row &produto)
{
    if (!produto.isEmpty())
        TelaEntradaVenda::produtoPesquisado(produto);
}

void TelaPedido::semDocumentoAberto()
{
    dialogs().message(kNaoInicializada);
}

void TelaPedido::documentoCancelado()
{
    Label7->clear();
    edtNomeRepresentante->clear();
    // An order keeps its number on screen after the cancellation, until the next start replaces
    // it; a quotation's number is wiped at once.
    if (m_venda.regras().tipo == TipoDocumento::Orcamento)
        lblCupom->clear();
}

void TelaPedido::abreFinalizacao()
{
    // The finalisation opens only when the hand-over went through; if that fails, protegido
    // returns false and the user stays here.
    if (protegido([this] { passaCamposAoCabecalho(); }))
        Finalizacoes::abre(m_principal, m_nomeFinalizacao, *this);
}

// ---- Header fields -------------------------------------------------------------------

void TelaPedido::freteLido()
{
    // Rewrites the box in the standard format and, with a document open, stores the freight and
    // refreshes the totals. A blank box counts as "0,00". An exception from numeroDigitado ends
    // the step early, so the document keeps its earlier freight.
    protegido([this] {
        if (edtFrete->text().trimmed().isEmpty())
            edtFrete->setText(QStringLiteral("0,00"));
        const double frete = numeroDigitado(edtFrete->text(), {QStringLiteral("frete"), true, false});
        edtFrete->setText(formatoValor(frete));
        if (m_venda.aberta()) {
            m_venda.defineFrete(frete);
            atualizaTotais();
        }
    });
}

void TelaPedido::passaCamposAoCabecalho()
{
    if (!m_venda.aberta())
        return;
    // The codes as typed, also when F9 comes before their field was left.
    m_venda.defineCliente(edtCliente->text());
    m_venda.defineRepresentante(edtRepresentante->text());
    // Written after defineCliente, so the name as typed has the last word over anything that call
    // put in the header.
    sql::Row &c = m_venda.cabecalho();
    c["OBSERVACAO_NOME"] = edtNome->text().left(100);
    // The notes box sets no limit of its own, so the cut happens here: of 2300 characters the
    // first 2000 are kept.
    c["OBSERVACOES"] = memObservacoes->toPlainText().left(2000);
}

// Closes the document and then empties grid, totals and number, so the window no longer shows a
// sale that m_venda has let go. The customer, notes and freight boxes are reloaded by the next
// iniciaVenda.
void TelaPedido::reinicia()
{
    m_venda.fecha();
    m_itens.clear();
    edtNomeRepresentante->clear();
    mostraTotais(0, 0);
    lblCupom->clear();
}

} // namespace tkavlo
