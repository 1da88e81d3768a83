/*
 * Supplies what the first sale screen adds to TelaVenda: its grid and buttons, its labels, and the
 * offer to resume a sale left open. A product arrives as a barcode or from the search in one of
 * two globals; adicionaItem hands both on and clears them, and the stored item comes back to be
 * appended to the grid. Whether a sale is open is held in two places, the global statusVenda and
 * m_venda, and vendaAberta needs both to agree, so code that starts or ends a sale must update
 * both. The finalisation reads the screen and ends with reiniciaVenda.
 */
#include "till/CadNFCe.h"
#include "ui/Finalizacoes.h"
#include "ui/LookupRequest.h"
#include "till/PesquisaProdutos.h"
#include "till/RegisterLookups.h"

#include "sale/NumeroDigitado.h"
#include "sale/VendaDeixadaAberta.h"

#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/DbError.h"
#include "data/Funcoes.h"
#include "ui/Dialogs.h"
#include "ui/WindowSession.h"
#include "ui/ProcessValues.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

// A guarded pointer: it becomes null when the screen is destroyed, so test it before use.
QPointer<TfrmCadNFCe> frmCadNFCe;
QString statusVenda = QStringLiteral("N");
QString produtoComCodigo;
QString idCSC;

TfrmCadNFCe::TfrmCadNFCe(WindowSession &principal)
    : TelaVenda(principal, TipoDocumento::Cupom)
{
    setObjectName(QStringLiteral("frmCadNFCe"));
    setWindowTitle(QStringLiteral("TRAVEK - NFC-e"));
    montaTela();

    // Creation.
    produtoComCodigo.clear();
    produtoSemCodigo.clear();
    idCSC = IniFile(InstallFolder::settingsFile()).readString(ini::Csc, ini::IdCsc);
}

TfrmCadNFCe::~TfrmCadNFCe() = default;

void TfrmCadNFCe::montaTela()
{
    // The model comes first: the header has no columns to size before it is set.
    defineModelo(m_itens);
    grdItens->horizontalHeader()->setStretchLastSection(true);
    // Widths follow the window; rows lay the grid out again only when they bring a figure wider than any
    // before (a scan is not slowed by it).
    ajustaColunas();
    // Only the new rows are measured, against the widest figures so far, so the cost of a scan
    // does not grow with the length of the sale.
    connect(&m_itens, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int primeira, int ultima) {
        if (mediuFigurasMaiores(primeira, ultima, false))
            ajustaColunas();
    });
    // After a reset the widths are measured from nothing, so columns can become narrower again. An
    // empty model gives last row -1: no row is measured and every width is 0.
    connect(&m_itens, &QAbstractItemModel::modelReset, this, [this] {
        if (mediuFigurasMaiores(0, m_itens.rowCount() - 1, true))
            ajustaColunas();
    });

    // The buttons are told apart by position alone, so these indexes must follow the order in
    // which botoesDeComando returns them.
    const QList<QPushButton *> botoes = botoesDeComando(Qt::Key_F9);
    btnIniciarVenda = botoes.at(0);
    btnConsProdutos = botoes.at(1);
    btnAlteraQtde = botoes.at(2);
    btnCancelaItem = botoes.at(3);
    btnProdSemCodigo = botoes.at(4);
    btnCancelarVenda = botoes.at(5);
    btnDesconto = botoes.at(6);
    btnFinalizar = botoes.at(7);
    montaMoldura(botoes, nullptr);

    ordemDeTab({edtPedido, btnImportar});
}

// The description's share is 356 of 1252 pixels plus a fixed 50, with fractions cut off: a window
// of 1252 gives 406, one of 1000 gives 284 + 50 = 334.
int TfrmCadNFCe::larguraDescricao(int larguraJanela)
{
    return int(larguraJanela * 356.0 / 1252.0) + 50;
}

void TfrmCadNFCe::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ajustaColunas();
    if (m_mostrada)
        return; // brought back from minimised: the open sale stays
    m_mostrada = true;
    statusVenda = QStringLiteral("N");
    mostraStatus(m_principal.campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt() == 1 ? 17 : 18);
    edtCodigoBarras->setFocus();
    // Must come after the reset to "N" above: resuming a sale sets "S", which a later reset would
    // undo.
    protegido([this] { ofereceVendaDeixadaAberta(); });
}

// A sale this till left open when the program closed: resumed, or cancelled (with the
// authorisation "Cancelar Venda" asks for) as the cashier decides.
void TfrmCadNFCe::ofereceVendaDeixadaAberta()
{
    const std::optional<sql::Row> aberta = vendaDeixadaAberta(m_principal.sessao());
    if (!aberta)
        return;
    // The sale is taken up before the question, because the question quotes its number and item
    // count and cancela works on it.
    m_venda.retoma(*aberta);
    const QString pergunta =
        QStringLiteral("Este caixa tem uma venda em aberto, deixada quando o programa foi fechado: "
                       "cupom nº %1, com %2 item(ns).\n\nDeseja continuar essa venda?\n"
                       "Sim: continua a venda.  Não: cancela a venda.")
            .arg(m_venda.codCupom())
            .arg(m_venda.quantidadeDeItens());
    // The authorisation is asked for only after a "No". If it is refused, the condition fails and
    // the sale is resumed just as after a "Yes"; it is never dropped without authorisation. After
    // a cancellation statusVenda keeps the "N" set by showEvent.
    if (!dialogs().confirm(pergunta, QStringLiteral("TRAVEK - Venda em aberto")) && autoriza()) {
        m_venda.cancela();
        return;
    }
    const QString cpf = m_venda.cupom().value(QStringLiteral("CPF")).toString();
    lblCPF->setText(cpf.isEmpty() ? QStringLiteral("Sem Identificação") : cpf);
    lblCupom->setText(QString::number(m_venda.codCupom()));
    // The grid starts empty on a new screen, so here the items are read from the database, unlike
    // after a scan.
    recarregaItens();
    atualizaTotais();
    statusVenda = QStringLiteral("S");
}

void TfrmCadNFCe::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ajustaColunas();
}

// Sets the standard widths first and then takes away what does not fit, so the result depends on
// the present window and texts and not on earlier calls.
void TfrmCadNFCe::ajustaColunas()
{
    static const int larguras[] = {60, 356, 110, 110, 100, 120};
    for (int c = 0; c < ItensCupomModel::NumColunas; ++c)
        grdItens->setColumnWidth(c, c == ItensCupomModel::Descricao ? larguraDescricao(width()) : larguras[c]);
    // In a narrow window the columns give way, down to their captions and the figures they show, before the
    // grid scrolls sideways; the description keeps its rule.
    QHeaderView *cabecalho = grdItens->horizontalHeader();
    int excesso = cabecalho->length() - grdItens->viewport()->width();
    for (int c : {0, 2, 3, 4, 5}) {
        if (excesso <= 0)
            break;
        // A column shrinks no further than the wider of its caption and its contents. The cast is
        // needed because QTableView makes sizeHintForColumn protected, while its base class has it
        // public.
        const int minimo = qMax(cabecalho->sectionSizeHint(c), static_cast<QAbstractItemView *>(grdItens)->sizeHintForColumn(c));
        // With 70 pixels too many and a first column of 60 that needs 40, 20 are cut there and the
        // other 50 are left for the next columns. A column already at its minimum gives nothing.
        const int corte = qMin(excesso, cabecalho->sectionSize(c) - minimo);
        if (corte > 0) {
            grdItens->setColumnWidth(c, cabecalho->sectionSize(c) - corte);
            excesso -= corte;
        }
    }
}

bool TfrmCadNFCe::mediuFigurasMaiores(int primeira, int ultima, bool desdeOInicio)
{
    const QFontMetrics medida = grdItens->fontMetrics();
    // An append starts from the widths known so far, which can then only grow; a reset starts from
    // zeros.
    QList<int> larguras = desdeOInicio ? QList<int>(m_figuraMaisLarga.size(), 0) : m_figuraMaisLarga;
    for (int r = primeira; r <= ultima; ++r)
        for (qsizetype c = 0; c < larguras.size(); ++c)
            if (c != ItensCupomModel::Descricao) // the description keeps its rule
                larguras[c] = qMax(larguras[c], medida.horizontalAdvance(m_itens.data(m_itens.index(r, int(c))).toString()));
    // Nothing changed, so the caller skips fitting the columns. The description stays 0 in both
    // lists and does not affect the comparison.
    if (larguras == m_figuraMaisLarga)
        return false;
    m_figuraMaisLarga = larguras;
    return true;
}

void TfrmCadNFCe::closeEvent(QCloseEvent *event)
{
    // Closing minimises; the screen and its open sale stay.
    event->ignore();
    // With the event ignored the window stays open, so it is minimised here and m_venda and the
    // grid live on.
    fecha();
}

void TfrmCadNFCe::fecha()
{
    moldura()->showMinimized();
}

// ---- F2: start a sale -------------------------------------------------------------

bool TfrmCadNFCe::iniciaVenda()
{
    // No value means that the prompt was cancelled and no sale starts; an empty text is a valid
    // answer and starts one for an unidentified buyer.
    const std::optional<QString> identificacao = perguntaCpf();
    if (!identificacao)
        return false;
    const QString cpf = *identificacao;
    // The coupon number shown below exists only after this call. statusVenda becomes "S" later
    // still, once the sale has really been started.
    m_venda.inicia(cpf);
    lblCPF->setText(cpf.isEmpty() ? QStringLiteral("Sem Identificação") : cpf);
    lblCupom->setText(QString::number(m_venda.codCupom()));
    m_itens.clear();
    mostraTotais(0, 0);
    statusVenda = QStringLiteral("S");
    edtCodigoBarras->setFocus();
    return true;
}

// ---- Adding items -----------------------------------------------------------------

void TfrmCadNFCe::codigoDeBarrasLido()
{
    produtoComCodigo = edtCodigoBarras->text();
    adicionaItem();
}

// Both codes go after an addition; one left behind would be offered again with the next product.
void TfrmCadNFCe::limpaEntrada()
{
    produtoComCodigo.clear();
    produtoSemCodigo.clear();
}

void TfrmCadNFCe::adicionaItem()
{
    adicionaProduto({produtoComCodigo, produtoSemCodigo});
    limpaEntrada();
}

void TfrmCadNFCe::itemAdicionado(const sql::Row &item)
{
    // The item as stored joins the grid; the others are not read again.
    m_itens.append(item);
    // Needs the row just appended, so the order of these two calls matters.
    mostraUltimoItem();
}

// The barcode takes precedence in adicionaItem, so it is emptied here; otherwise an old one would
// be added in place of the product chosen.
void TfrmCadNFCe::produtoPesquisado(const sql::Row &)
{
    // The search has handed its product over in produtoSemCodigo.
    produtoComCodigo.clear();
    adicionaItem();
}

// ---- F7, F9 ---------------------------------------------------------------------------

void TfrmCadNFCe::abreFinalizacao()
{
    Finalizacoes::abre(m_principal, QStringLiteral("frmCadNfeFinaliza"), *this);
}

void TfrmCadNFCe::documentoCancelado()
{
    statusVenda = QStringLiteral("N");
    lblCupom->clear();
    lblCPF->clear();
}

// ---- Order import -------------------------------------------------------------------

void TfrmCadNFCe::pedidoImportado()
{
    const QString cpf = m_venda.cupom().value(QStringLiteral("CPF")).toString();
    // An order without a CPF leaves the label and the stored buyer as they were.
    if (!cpf.isEmpty()) {
        lblCPF->setText(cpf);  // the order's customer is the buyer
        m_venda.grava();
    }
}

// ---- Reset by the finalisation ---------------------------------------------------------

void TfrmCadNFCe::reiniciaVenda()
{
    // Closes the sale in m_venda, while statusVenda follows at the end; both are needed for the
    // next F2 to begin from a clean state.
    m_venda.fecha();
    m_itens.clear();
    lblQuantidade->setText(QStringLiteral("0,00"));
    lblTotal->setText(QStringLiteral("0,00"));
    // The order number belongs to the sale just finished and must not stay for the next one.
    edtPedido->clear();
    lblCPF->clear();
    statusVenda = QStringLiteral("N");
}

} // namespace tkavlo
