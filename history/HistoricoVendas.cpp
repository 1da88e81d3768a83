/*
 * Builds the sales history window and runs its commands. The three tabs, for quotations, orders
 * and NFC-e, work alike: the search button fills a filter from the boxes, the rows go into a
 * GradeModel, the last row becomes current, and that change of row loads the detail grids.
 * Commands then act on the current row or on the rows already loaded. Models must exist before the
 * tabs, and a grid needs its model before its selection can be followed. Reprint and e-mail share
 * m_engine, which carregaXml empties and reloads each time; the query to the authority uses an
 * engine of its own.
 */
#include "history/HistoricoVendas.h"

#include "history/CampoCodigo.h"
#include "history/ConsultaSituacao.h"
#include "history/DanfeHistorico.h"
#include "history/EnvioEmail.h"
#include "ui/GradeModel.h"
#include "history/Relatorio.h"
#include "history/RelatoriosHistorico.h"
#include "history/XmlArmazenado.h"
#include "checkout/XmlDaNfce.h"

#include "settings/InstallFolder.h"
#include "checkout/EmissaoNFCe.h"
#include "checkout/NfceConfigurator.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/SaleNfceState.h"
#include "data/DbError.h"
#include "engine.hpp"
#include "ui/Dialogs.h"
#include "ui/KeyboardHelpers.h"
#include "ui/WindowSession.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

// A QPointer does not own the window and turns null by itself when the window is destroyed, so
// test it before use.
QPointer<TfrmHistoricoVendas> frmHistoricoVendas;

using history::ColunaGrade;
using history::GradeModel;

namespace {

// Plain UTF-8 bytes because of the accent; the constructor decodes them with fromUtf8.
// QLatin1String would garble the "ó".
const char *const kCaption = "TRAVEK - Histórico de Vendas Consumidor";
const QString kValor = QStringLiteral("######0.00");
// Quantities keep the three places a weighed item is sold with (0,452 kg), as on the sale screen.
const QString kQuantidade = QStringLiteral("######0.000");

// Both ends of a period start at today's date, so a search made without touching them covers the
// current day.
QDateEdit *campoData(QWidget *parent, const QString &nome)
{
    auto *d = new QDateEdit(QDate::currentDate(), parent);
    d->setObjectName(nome);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// maximo guards the later steps: nine digits, at most 999999999, still fit the int that the till
// filter is parsed into, and the CPF box stops at the 14 characters its query accepts.
QLineEdit *caixa(QWidget *parent, const QString &nome, int largura, int maximo)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setFixedWidth(largura);
    e->setMaxLength(maximo);
    return e;
}

QPushButton *botao(QWidget *parent, const QString &nome, const QString &texto)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    return b;
}

// The view has no model yet, hence no selection model. GradeModel::instala has to run before segue
// connects to it.
QTableView *grade(QWidget *parent, const QString &nome)
{
    auto *g = new QTableView(parent);
    g->setObjectName(nome);
    return g;
}

// "Label" over its control(s), for the filter rows.
QWidget *rotulado(QWidget *parent, const QString &texto, std::initializer_list<QWidget *> controles)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(new QLabel(texto, w));
    auto *h = new QHBoxLayout;
    h->setSpacing(2);
    for (QWidget *c : controles) {
        // The control moves under the wrapper whatever parent it was created with, so w owns it
        // from here on. This also takes the code and name boxes of a CampoCodigo into the filter
        // row.
        c->setParent(w);
        h->addWidget(c);
    }
    v->addLayout(h);
    return w;
}

// Columns of an item grid. The field names are arguments because the tables differ: NFC-e items
// use COD_ITEM, DESCRICAO_PRODUTO and VALOR_LIQUIDO, while orders and quotations use NRO_ITEM,
// DESCRICAO and VALOR_TOTAL.
QList<ColunaGrade> colunasItens(const char *campoItem, const char *campoDescricao, const char *campoTotal,
                                const QString &formato, bool desconto, const QString &tituloTotal)
{
    QList<ColunaGrade> c{{QLatin1String(campoItem), QStringLiteral("Item"), 36},
                         {QStringLiteral("COD_PRODUTO"), QStringLiteral("Código"), 60},
                         {QLatin1String(campoDescricao), QStringLiteral("Descrição"), 260},
                         {QStringLiteral("UNIDADE"), QStringLiteral("Unid."), 40},
                         {QStringLiteral("QUANTIDADE"), QStringLiteral("Qtde"), 60, kQuantidade},
                         {QStringLiteral("VALOR_UNITARIO"), QStringLiteral("Vlr.Unit."), 70, formato}};
    // Appended before the total so that the total stays the last column with or without the
    // discount.
    if (desconto)
        c.append({QStringLiteral("DESCONTO"), QStringLiteral("Desconto"), 70, formato});
    c.append({QLatin1String(campoTotal), tituloTotal, 70, formato});
    return c;
}

} // namespace

TfrmHistoricoVendas::TfrmHistoricoVendas(WindowSession &principal)
    : QWidget(principal.widget()), m_principal(principal), m_engine(std::make_unique<fiscal::NFeEngine>())
{
    setObjectName(QStringLiteral("frmHistoricoVendas"));
    setWindowTitle(QString::fromUtf8(kCaption));
    // Loading and printing need the model only: no certificate, services or folders.
    checkout::NfceConfigurator::applyFixedSettings(*m_engine);

    // Created before the tabs because their CampoCodigo boxes receive this label as an argument.
    // It goes into the layout last and so ends up at the bottom.
    stbHistorico = new QLabel(this);
    stbHistorico->setObjectName(QStringLiteral("stbHistorico"));
    stbHistorico->setAlignment(Qt::AlignCenter);
    stbHistorico->setMinimumWidth(50);
    // Must come before the tabs are built: each tab installs these models into its grids and
    // follows their selection.
    criaModelos();

    pgcHistorico = new QTabWidget(this);
    pgcHistorico->setObjectName(QStringLiteral("pgcHistorico"));
    pgcHistorico->addTab(criaAbaOrcamentos(), QStringLiteral(" Orçamentos "));
    pgcHistorico->addTab(criaAbaPedidos(), QStringLiteral(" Pedidos "));
    pgcHistorico->addTab(criaAbaNfce(), QStringLiteral(" NFC-e "));
    // AbaOrcamentos has to match the order of the addTab calls above; moving a tab means changing
    // the constants too.
    pgcHistorico->setCurrentIndex(AbaOrcamentos);

    btnSair = botao(this, QStringLiteral("btnSair"), QStringLiteral("&Sair"));
    connect(btnSair, &QPushButton::clicked, this, &QWidget::close);
    auto *rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(btnSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcHistorico, 1);
    layout->addLayout(rodape);
    layout->addWidget(stbHistorico);

    EnterMovesFocus::install(this);
    resize(980, 640);
}

// Defined here and not inline because std::unique_ptr can delete the engine only where NFeEngine
// is a complete type, and engine.hpp is included in this file.
TfrmHistoricoVendas::~TfrmHistoricoVendas() = default;

// Creates the seven grid models as children of the window, which deletes them. The first name of
// each column is the key looked up in the row, so it must match a column the search returns or
// composes.
void TfrmHistoricoVendas::criaModelos()
{
    // The situation column does not show the raw STATUS: its function receives the whole row and
    // returns the label. The search must therefore keep selecting the fields situacaoDaLinha
    // reads.
    m_nfce = new GradeModel(
        {{QStringLiteral("COD_NFCE"), QStringLiteral("Código"), 50},
         {QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("Data Emissão"), 80},
         {QStringLiteral("VALOR_TOTAL_NFCE"), QStringLiteral("Valor "), 70, kValor},
         {QStringLiteral("CAIXA"), QStringLiteral("Caixa"), 38},
         {QStringLiteral("NOTA_FISCAL_CHAVE"), QStringLiteral("Chave"), 300},
         {QStringLiteral("STATUS"), QStringLiteral("Situação"), 130, QString(),
          [](const sql::Row &r) { return history::textoSituacao(checkout::situacaoDaLinha(r)); }}},
        this);
    // The order decides: a row with STATUS 3 is red whatever its situation, and only the others
    // can turn grey as cancelled. An empty result leaves the grid's own colour.
    m_nfce->corTexto = [](const sql::Row &r) -> std::optional<QColor> {
        if (r.value(QStringLiteral("STATUS")).toInt() == 3)
            return QColor(Qt::red);
        if (checkout::situacaoDaLinha(r) == checkout::SituacaoNfce::Cancelada)
            return QColor(Qt::gray);
        return std::nullopt;
    };
    // Documents whose outcome is unknown or that were denied stand out for the operator.
    m_nfce->corFundo = [](const sql::Row &r) -> std::optional<QColor> {
        if (history::pedeAtencao(checkout::situacaoDaLinha(r)))
            return QColor(255, 236, 160);
        return std::nullopt;
    };
    m_nfceProdutos = new GradeModel(colunasItens("COD_ITEM", "DESCRICAO_PRODUTO", "VALOR_LIQUIDO", kValor, true,
                                                 QStringLiteral("Total")),
                                    this);
    // DESCRICAO is composed by history::pagamentosNfce from the payment form and the card brand,
    // so this grid works the same for payments read from the table and from the XML.
    m_nfcePagamentos = new GradeModel({{QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 200},
                                       {QStringLiteral("VALOR"), QStringLiteral("Valor"), 80, kValor}},
                                      this);
    m_pedidos = new GradeModel({{QStringLiteral("COD_PEDIDO"), QStringLiteral("Código"), 50},
                                {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Dt.Emissão"), 75},
                                {QStringLiteral("OBSERVACAO_NOME"), QStringLiteral("Nome"), 180},
                                {QStringLiteral("TOTAL_PEDIDO"), QStringLiteral("Total"), 68, kValor},
                                {QStringLiteral("CAIXA"), QStringLiteral("Caixa"), 43}},
                               this);
    m_pedidosItens = new GradeModel(
        colunasItens("NRO_ITEM", "DESCRICAO", "VALOR_TOTAL", kValor, true, QStringLiteral("Total")), this);
    m_orcamentos = new GradeModel({{QStringLiteral("COD_ORCAMENTO"), QStringLiteral("Código"), 45},
                                   {QStringLiteral("DATA_EMISSAO"), QStringLiteral("Dt.Emissão"), 75},
                                   {QStringLiteral("OBSERVACAO_NOME"), QStringLiteral("Nome"), 233},
                                   {QStringLiteral("TOTAL_ORCAMENTO"), QStringLiteral("Valor"), 60, kValor},
                                   {QStringLiteral("CAIXA"), QStringLiteral("Caixa"), 34}},
                                  this);
    // Quotations show no discount column and title their total differently; the missing discount
    // is the false argument.
    m_orcamentosItens = new GradeModel(colunasItens("NRO_ITEM", "DESCRICAO", "VALOR_TOTAL",
                                                    QStringLiteral("#####0.00"), false, QStringLiteral("Vlr.Total")),
                                       this);
}

// Builds the quotations tab: controls first, then models into grids, then layout, then
// connections. The page is created without a parent, and addTab gives it one in the constructor.
QWidget *TfrmHistoricoVendas::criaAbaOrcamentos()
{
    auto *aba = new QWidget;
    aba->setObjectName(QStringLiteral("tsOrcamentos"));
    dtpOrcInicial = campoData(aba, QStringLiteral("dtpOrcInicial"));
    dtpOrcFinal = campoData(aba, QStringLiteral("dtpOrcFinal"));
    // The field is a pair of boxes, code and name, placed side by side by rotulado below. The
    // search reads it through texto().
    edtOrcRepresentante = new CampoCodigo(m_principal, CampoCodigo::Tipo::Representante,
                                          QStringLiteral("OrcRepresentante"), stbHistorico, aba);
    edtOrcRepresentante->nome->setMinimumWidth(200);
    edtOrcCaixa = caixa(aba, QStringLiteral("edtOrcCaixa"), 50, 9);
    btnOrcPesquisar = botao(aba, QStringLiteral("btnOrcPesquisar"), QStringLiteral("&Pesquisar"));
    grdOrcamentos = grade(aba, QStringLiteral("grdOrcamentos"));
    grdOrcamentosItens = grade(aba, QStringLiteral("grdOrcamentosItens"));
    btnOrcReimprimir = botao(aba, QStringLiteral("btnOrcReimprimir"), QStringLiteral("&Re-imprimir"));
    btnOrcListagem = botao(aba, QStringLiteral("btnOrcListagem"), QStringLiteral("&Listagem"));
    // Has to precede the segue call at the end, which connects to the selection model the view
    // gets together with its model.
    m_orcamentos->instala(grdOrcamentos);
    m_orcamentosItens->instala(grdOrcamentosItens);

    auto *filtros = new QHBoxLayout;
    filtros->addWidget(rotulado(aba, QStringLiteral("Data Inicial"), {dtpOrcInicial}));
    filtros->addWidget(rotulado(aba, QStringLiteral("Data Final"), {dtpOrcFinal}));
    filtros->addWidget(rotulado(aba, QStringLiteral("Representante"),
                                {edtOrcRepresentante->codigo, edtOrcRepresentante->nome}));
    filtros->addWidget(rotulado(aba, QStringLiteral("Cód. Caixa"), {edtOrcCaixa}));
    filtros->addWidget(btnOrcPesquisar, 0, Qt::AlignBottom);
    filtros->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnOrcReimprimir);
    botoes->addWidget(btnOrcListagem);
    botoes->addStretch();
    auto *v = new QVBoxLayout(aba);
    v->addLayout(filtros);
    // The document grid takes three parts of the spare height and its items two; the filter and
    // button rows keep their own height.
    v->addWidget(grdOrcamentos, 3);
    v->addWidget(grdOrcamentosItens, 2);
    v->addLayout(botoes);

    connect(btnOrcPesquisar, &QPushButton::clicked, this, &TfrmHistoricoVendas::pesquisaOrcamentos);
    connect(btnOrcReimprimir, &QPushButton::clicked, this, &TfrmHistoricoVendas::reimprimeOrcamento);
    connect(btnOrcListagem, &QPushButton::clicked, this, &TfrmHistoricoVendas::listagemOrcamentos);
    // From here a change of the current row, by mouse, keyboard or code, loads that quotation's
    // items; no other call is needed after a search.
    segue(grdOrcamentos, [this](int row) { recarregaOrcamento(row); });
    return aba;
}

// Same construction as the quotations tab, with its own boxes, so the period and till typed in one
// tab do not affect the other.
QWidget *TfrmHistoricoVendas::criaAbaPedidos()
{
    auto *aba = new QWidget;
    aba->setObjectName(QStringLiteral("tsPedidos"));
    dtpPedInicial = campoData(aba, QStringLiteral("dtpPedInicial"));
    dtpPedFinal = campoData(aba, QStringLiteral("dtpPedFinal"));
    edtPedRepresentante = new CampoCodigo(m_principal, CampoCodigo::Tipo::Representante,
                                          QStringLiteral("PedRepresentante"), stbHistorico, aba);
    edtPedRepresentante->nome->setMinimumWidth(200);
    edtPedCaixa = caixa(aba, QStringLiteral("edtPedCaixa"), 50, 9);
    btnPedPesquisar = botao(aba, QStringLiteral("btnPedPesquisar"), QStringLiteral("&Pesquisar"));
    grdPedidos = grade(aba, QStringLiteral("grdPedidos"));
    grdPedidosItens = grade(aba, QStringLiteral("grdPedidosItens"));
    btnPedReimprimir = botao(aba, QStringLiteral("btnPedReimprimir"), QStringLiteral("&Re-imprimir"));
    btnPedListagem = botao(aba, QStringLiteral("btnPedListagem"), QStringLiteral("&Listagem"));
    // The two models stay installed for the life of the window; a search replaces their rows, not
    // the models, which keeps the selection connection valid.
    m_pedidos->instala(grdPedidos);
    m_pedidosItens->instala(grdPedidosItens);

    auto *filtros = new QHBoxLayout;
    filtros->addWidget(rotulado(aba, QStringLiteral("Data Inicial"), {dtpPedInicial}));
    filtros->addWidget(rotulado(aba, QStringLiteral("Data Final"), {dtpPedFinal}));
    filtros->addWidget(rotulado(aba, QStringLiteral("Representante"),
                                {edtPedRepresentante->codigo, edtPedRepresentante->nome}));
    filtros->addWidget(rotulado(aba, QStringLiteral("Cód. Caixa"), {edtPedCaixa}));
    filtros->addWidget(btnPedPesquisar, 0, Qt::AlignBottom);
    filtros->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnPedReimprimir);
    botoes->addWidget(btnPedListagem);
    botoes->addStretch();
    auto *v = new QVBoxLayout(aba);
    v->addLayout(filtros);
    v->addWidget(grdPedidos, 3);
    v->addWidget(grdPedidosItens, 2);
    v->addLayout(botoes);

    connect(btnPedPesquisar, &QPushButton::clicked, this, &TfrmHistoricoVendas::pesquisaPedidos);
    connect(btnPedReimprimir, &QPushButton::clicked, this, &TfrmHistoricoVendas::reimprimePedido);
    connect(btnPedListagem, &QPushButton::clicked, this, &TfrmHistoricoVendas::listagemPedidos);
    // reimprimePedido depends on this: it prints the rows of the item grid, which belong to the
    // current order only because the grid follows the selection.
    segue(grdPedidos, [this](int row) { recarregaPedido(row); });
    return aba;
}

// Builds the NFC-e tab, which has two rows of filters and two detail grids. Both detail grids are
// loaded from the one selection connected at the end.
QWidget *TfrmHistoricoVendas::criaAbaNfce()
{
    auto *aba = new QWidget;
    aba->setObjectName(QStringLiteral("tsNFCe"));
    dtpNfceInicial = campoData(aba, QStringLiteral("dtpNfceInicial"));
    dtpNfceFinal = campoData(aba, QStringLiteral("dtpNfceFinal"));
    edtNfceCaixa = caixa(aba, QStringLiteral("edtNfceCaixa"), 50, 9);
    // The label asks for digits only, but nothing here enforces it: the text reaches the query as
    // typed, up to 14 characters.
    edtNfceCpf = caixa(aba, QStringLiteral("edtNfceCpf"), 110, 14);
    btnNfcePesquisar = botao(aba, QStringLiteral("btnNfcePesquisar"), QStringLiteral("&Pesquisar"));
    chkTransmitidos = new QCheckBox(QStringLiteral("Somente Itens Transmitidos"), aba);
    chkTransmitidos->setObjectName(QStringLiteral("chkTransmitidos"));
    edtNfceRepresentante = new CampoCodigo(m_principal, CampoCodigo::Tipo::Representante,
                                           QStringLiteral("NfceRepresentante"), stbHistorico, aba);
    edtNfceCliente = new CampoCodigo(m_principal, CampoCodigo::Tipo::Cliente, QStringLiteral("NfceCliente"),
                                     stbHistorico, aba);
    edtNfceForma = new CampoCodigo(m_principal, CampoCodigo::Tipo::FormaPagamento, QStringLiteral("NfceForma"),
                                   stbHistorico, aba);
    // The name boxes get a smaller minimum than in the other tabs because three of these pairs
    // share one row.
    for (CampoCodigo *c : {edtNfceRepresentante, edtNfceCliente, edtNfceForma})
        c->nome->setMinimumWidth(170);
    grdNfce = grade(aba, QStringLiteral("grdNfce"));
    grdNfceProdutos = grade(aba, QStringLiteral("grdNfceProdutos"));
    grdNfcePagamentos = grade(aba, QStringLiteral("grdNfcePagamentos"));
    btnNfceReimprimir = botao(aba, QStringLiteral("btnNfceReimprimir"), QStringLiteral("&Re-Imprimir"));
    btnNfceRelatorio = botao(aba, QStringLiteral("btnNfceRelatorio"), QStringLiteral("&Relatório"));
    btnNfceTransmissao = botao(aba, QStringLiteral("btnNfceTransmissao"), QStringLiteral("Transmissão"));
    btnNfceEmail = botao(aba, QStringLiteral("btnNfceEmail"), QStringLiteral("E-&Mail"));
    btnNfceCancelar = botao(aba, QStringLiteral("btnNfceCancelar"), QStringLiteral("&Cancelar NFC-e"));
    btnNfceInutilizar = botao(aba, QStringLiteral("btnNfceInutilizar"), QStringLiteral("&Inutilizar numeração"));
    // As in the other tabs, the models go in before segue is called for grdNfce.
    m_nfce->instala(grdNfce);
    m_nfceProdutos->instala(grdNfceProdutos);
    m_nfcePagamentos->instala(grdNfcePagamentos);

    auto *linha1 = new QHBoxLayout;
    linha1->addWidget(rotulado(aba, QStringLiteral("Data Inicial"), {dtpNfceInicial}));
    linha1->addWidget(rotulado(aba, QStringLiteral("Data Final"), {dtpNfceFinal}));
    linha1->addWidget(rotulado(aba, QStringLiteral("Cód. Caixa"), {edtNfceCaixa}));
    linha1->addWidget(rotulado(aba, QStringLiteral("CPF - Somente números"), {edtNfceCpf}));
    linha1->addWidget(btnNfcePesquisar, 0, Qt::AlignBottom);
    linha1->addWidget(chkTransmitidos, 0, Qt::AlignBottom);
    linha1->addStretch();
    auto *linha2 = new QHBoxLayout;
    linha2->addWidget(rotulado(aba, QStringLiteral("Representante"),
                               {edtNfceRepresentante->codigo, edtNfceRepresentante->nome}));
    linha2->addWidget(rotulado(aba, QStringLiteral("Cliente"), {edtNfceCliente->codigo, edtNfceCliente->nome}));
    linha2->addWidget(rotulado(aba, QStringLiteral("Forma de Pagamento"), {edtNfceForma->codigo, edtNfceForma->nome}));
    linha2->addStretch();
    // Each group box gets a layout of its own, which moves the grid from the page into the box.
    auto *produtos = new QGroupBox(QStringLiteral("Produtos"), aba);
    (new QVBoxLayout(produtos))->addWidget(grdNfceProdutos);
    auto *pagamentos = new QGroupBox(QStringLiteral("Pagamentos"), aba);
    (new QVBoxLayout(pagamentos))->addWidget(grdNfcePagamentos);
    auto *detalhes = new QHBoxLayout;
    detalhes->addWidget(produtos, 3);
    detalhes->addWidget(pagamentos, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btnNfceReimprimir);
    botoes->addWidget(btnNfceRelatorio);
    botoes->addWidget(btnNfceTransmissao);
    botoes->addWidget(btnNfceEmail);
    botoes->addWidget(btnNfceCancelar);
    botoes->addWidget(btnNfceInutilizar);
    botoes->addStretch();
    auto *v = new QVBoxLayout(aba);
    v->addLayout(linha1);
    v->addLayout(linha2);
    v->addWidget(grdNfce, 3);
    v->addLayout(detalhes, 2);
    v->addLayout(botoes);

    // Each call only places the second widget right after the first, so the pairs must form an
    // unbroken chain in this order: the first filter row, then the three code boxes. A new filter
    // has to be linked in at both sides.
    setTabOrder(dtpNfceInicial, dtpNfceFinal);
    setTabOrder(dtpNfceFinal, edtNfceCaixa);
    setTabOrder(edtNfceCaixa, edtNfceCpf);
    setTabOrder(edtNfceCpf, btnNfcePesquisar);
    setTabOrder(btnNfcePesquisar, chkTransmitidos);
    setTabOrder(chkTransmitidos, edtNfceRepresentante->codigo);
    setTabOrder(edtNfceRepresentante->codigo, edtNfceCliente->codigo);
    setTabOrder(edtNfceCliente->codigo, edtNfceForma->codigo);

    connect(btnNfcePesquisar, &QPushButton::clicked, this, &TfrmHistoricoVendas::pesquisaNfce);
    connect(btnNfceReimprimir, &QPushButton::clicked, this, &TfrmHistoricoVendas::reimprimeNfce);
    connect(btnNfceRelatorio, &QPushButton::clicked, this, &TfrmHistoricoVendas::relatorioNfce);
    connect(btnNfceTransmissao, &QPushButton::clicked, this, &TfrmHistoricoVendas::transmissao);
    connect(btnNfceEmail, &QPushButton::clicked, this, &TfrmHistoricoVendas::enviaNfceEmail);
    connect(btnNfceCancelar, &QPushButton::clicked, this, &TfrmHistoricoVendas::cancelaNfce);
    connect(btnNfceInutilizar, &QPushButton::clicked, this, &TfrmHistoricoVendas::inutilizaNumeracao);
    segue(grdNfce, [this](int row) { recarregaNfce(row); });
    return aba;
}

// Runs recarrega with the new row each time the current row changes; moving between columns of one
// row does not trigger it. The function is captured by value because the argument may be gone when
// the signal comes. Setting another model on the grid would replace its selection model and lose
// this connection.
void TfrmHistoricoVendas::segue(QTableView *g, const std::function<void(int)> &recarrega)
{
    connect(g->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [recarrega](const QModelIndex &atual) { recarrega(atual.isValid() ? atual.row() : -1); });
}

// Read at each use, so the company record refreshed when the window is shown takes effect in the
// next search. A missing or non-numeric value gives 0.
int TfrmHistoricoVendas::empresa() const
{
    return m_principal.campoGerenciador(QStringLiteral("COD_GERENCIADOR")).toInt();
}

QString TfrmHistoricoVendas::home() const { return InstallFolder::path(); }

// Common end of the three searches. Setting the current index makes the grid's selection handler
// load the detail lines, so the callers do not load them.
void TfrmHistoricoVendas::carregado(QTableView *g, GradeModel *modelo, QList<sql::Row> rows)
{
    modelo->setRows(std::move(rows));
    // The last row (the highest number) becomes current, and its lines follow.
    if (modelo->rowCount() > 0)
        g->setCurrentIndex(modelo->index(modelo->rowCount() - 1, 0));
    // Even an empty result takes the focus. With rows, the arrow keys can walk the documents at
    // once, each step loading its lines.
    g->setFocus();
}

// Clears the detail grids before the query: with no rows found, no selection follows to replace
// them, and the lines of the previous document would stay on screen.
void TfrmHistoricoVendas::pesquisaNfce()
{
    m_nfceProdutos->setRows({});
    m_nfcePagamentos->setRows({});
    history::FiltroNfce f;
    f.inicio = dtpNfceInicial->date();
    f.fim = dtpNfceFinal->date();
    f.codGerenciador = empresa();
    // The texts are passed unparsed. The query code decides that an empty box filters nothing and
    // that a box such as "12a" gives an empty result.
    f.caixa = edtNfceCaixa->text();
    f.cpf = edtNfceCpf->text();
    f.cliente = edtNfceCliente->texto();
    f.representante = edtNfceRepresentante->texto();
    f.formaPagamento = edtNfceForma->texto();
    f.somenteTransmitidos = chkTransmitidos->isChecked();
    // The list comes back ordered by COD_NFCE, which carregado relies on when it selects the last
    // row.
    carregado(grdNfce, m_nfce, history::pesquisaNfce(m_principal.qryTemp(), f));
}

void TfrmHistoricoVendas::pesquisaPedidos()
{
    m_pedidosItens->setRows({});
    // The values follow the field order of FiltroPeriodo. Till and representative are both texts,
    // so swapping them would still compile and filter by the wrong column.
    history::FiltroPeriodo f{dtpPedInicial->date(), dtpPedFinal->date(), empresa(), edtPedCaixa->text(),
                             edtPedRepresentante->texto()};
    carregado(grdPedidos, m_pedidos, history::pesquisaPedidos(m_principal.qryTemp(), f));
}

void TfrmHistoricoVendas::pesquisaOrcamentos()
{
    // Cleared first for the same reason as in the NFC-e search: an empty result triggers no
    // reload.
    m_orcamentosItens->setRows({});
    history::FiltroPeriodo f{dtpOrcInicial->date(), dtpOrcFinal->date(), empresa(), edtOrcCaixa->text(),
                             edtOrcRepresentante->texto()};
    carregado(grdOrcamentos, m_orcamentos, history::pesquisaOrcamentos(m_principal.qryTemp(), f));
}

// Loads products and payments of one row of the grid. The row arrives from the selection signal,
// with -1 meaning that no row is current.
void TfrmHistoricoVendas::recarregaNfce(int row)
{
    // The upper check covers a row number that no longer exists in the model. In both cases the
    // detail grids are left as they are; the searches clear them.
    if (row < 0 || row >= m_nfce->rows().size())
        return;
    // A reference into the model's list: it stays valid because only the detail models are changed
    // below. Replacing the rows of m_nfce here would leave it dangling.
    const sql::Row &r = m_nfce->rows().at(row);
    if (r.value(QStringLiteral("COD_NFCE")).toString().isEmpty())
        return;
    // The company comes from the row, not from the session, so the lines belong to the document
    // shown even if the session's company record has changed since the search.
    const int ger = r.value(QStringLiteral("COD_GERENCIADOR")).toInt();
    const int cod = r.value(QStringLiteral("COD_NFCE")).toInt();
    m_nfceProdutos->setRows(history::produtosNfce(m_principal.qryTemp(), ger, cod));
    m_nfcePagamentos->setRows(history::pagamentosNfce(m_principal.qryTemp(), ger, cod));
}

// Orders have a single detail grid, so one query is enough; the row checks are those of
// recarregaNfce.
void TfrmHistoricoVendas::recarregaPedido(int row)
{
    if (row < 0 || row >= m_pedidos->rows().size())
        return;
    const sql::Row &r = m_pedidos->rows().at(row);
    if (r.value(QStringLiteral("COD_PEDIDO")).toString().isEmpty())
        return;
    m_pedidosItens->setRows(history::produtosPedido(m_principal.qryTemp(), r.value(QStringLiteral("COD_GERENCIADOR")).toInt(),
                                                    r.value(QStringLiteral("COD_PEDIDO")).toInt()));
}

void TfrmHistoricoVendas::recarregaOrcamento(int row)
{
    if (row < 0 || row >= m_orcamentos->rows().size())
        return;
    const sql::Row &r = m_orcamentos->rows().at(row);
    // A row without a number has no lines to look up; toInt would turn the blank into 0 and query
    // document 0.
    if (r.value(QStringLiteral("COD_ORCAMENTO")).toString().isEmpty())
        return;
    m_orcamentosItens->setRows(history::produtosOrcamento(
        m_principal.qryTemp(), r.value(QStringLiteral("COD_GERENCIADOR")).toInt(), r.value(QStringLiteral("COD_ORCAMENTO")).toInt()));
}

// Returns a copy of the row, so the caller can keep it while a new search replaces the model's
// contents. An invalid index has row -1 and gives nothing, as does a row whose key column, named
// by codigo, is blank.
std::optional<sql::Row> TfrmHistoricoVendas::atual(QTableView *g, GradeModel *modelo, const QString &codigo) const
{
    const int row = g->currentIndex().row();
    if (row < 0 || row >= modelo->rows().size())
        return std::nullopt;
    const sql::Row r = modelo->rows().at(row);
    if (r.value(codigo).toString().isEmpty())
        return std::nullopt;
    return r;
}

// atual() plus the message for printing commands. Commands with another wording call atual() and
// speak for themselves, so the operator sees one message and not two.
std::optional<sql::Row> TfrmHistoricoVendas::registroParaImpressao(QTableView *g, GradeModel *modelo,
                                                                  const QString &codigo) const
{
    std::optional<sql::Row> r = atual(g, modelo, codigo);
    if (!r)
        dialogs().message(QStringLiteral("Não Existe Registro para Impressão"));
    return r;
}

// Leaves m_engine holding exactly the document of this row and returns the path of its file, which
// the callers use to find or attach what lies there. Throws when the file yields no document; both
// callers turn that into an error dialog.
QString TfrmHistoricoVendas::carregaXml(const sql::Row &nfce)
{
    const QString chave = nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
    const QDate dia = nfce.value(QStringLiteral("DATA_LANCAMENTO")).toDate();
    // The file the engine wrote; when there is none the load names the expected one.
    const QString arquivo = history::localizaXmlNfce(home(), chave, dia).value_or(history::caminhoXmlNfce(home(), chave, dia));
    // Must run before the load: it gets the chance to put the file at the path about to be read.
    checkout::restaurarXml(m_principal.qryTemp(), chave, arquivo);  // authorised on another till
    // The engine lives as long as the window and printing takes its first document. Without this,
    // a second reprint would print the document loaded the first time.
    m_engine->NotasFiscais.Clear();
    if (!m_engine->NotasFiscais.LoadFromFile(arquivo.toStdString()))
        throw fiscal::EFiscalError("Arquivo \"" + arquivo.toStdString() + "\" não contém uma NFC-e.");
    return arquivo;
}

// Prints the current document from its XML file, not from the columns of the grid. The row
// supplies only the key, the date and the status.
void TfrmHistoricoVendas::reimprimeNfce()
{
    const std::optional<sql::Row> r = registroParaImpressao(grdNfce, m_nfce, QStringLiteral("COD_NFCE"));
    if (!r)
        return;
    try {
        const QString arquivo = carregaXml(*r);
        history::SaidaDanfe saida;
        saida.impressora = m_principal.campoGerenciador(QStringLiteral("IMPRESSORA_NFCE")).toString();
        saida.configuracaoLocal = InstallFolder::settingsFile();
        saida.imprimir = imprimirDanfe;
        // Takes the stored STATUS directly, so the cancelled layout depends on what the last
        // search read. After a cancellation the grid is searched again, which brings the new
        // status here.
        saida.cancelada = r->value(QStringLiteral("STATUS")).toInt() == checkout::nfcestatus::kCancelada;
        if (saida.cancelada) {
            // The cancellation event is filed beside the document.
            QFile evento(QFileInfo(arquivo).dir().filePath(
                r->value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed() + QStringLiteral("-procEventoNFe.xml")));
            // A missing or unreadable event file is not an error: procEventoCancelamento stays
            // empty and the document still prints with the cancelled layout.
            if (evento.open(QIODevice::ReadOnly))
                saida.procEventoCancelamento = evento.readAll().toStdString();
        }
        history::imprimeDanfe(*m_engine, saida);
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
}

// Sends the current document as PDF and XML. The recipient is asked before the file is loaded, so
// giving up costs nothing.
void TfrmHistoricoVendas::enviaNfceEmail()
{
    const std::optional<sql::Row> r = atual(grdNfce, m_nfce, QStringLiteral("COD_NFCE"));
    if (!r) {
        dialogs().message(QStringLiteral("Não Existe Registro para Impressão"));
        return;
    }
    QString sugestao;
    const QVariant cliente = r->value(QStringLiteral("COD_CLIENTE"));
    // A sale without a customer leaves the suggestion empty and the operator types the address.
    // EMAIL_NFE wins over EMAIL; a blank EMAIL_NFE counts as missing.
    if (!cliente.isNull()) {
        const QList<sql::Row> e = sql::select(m_principal.qryTemp(),
                                              QStringLiteral("select EMAIL_NFE, EMAIL from EMPRESAS where COD_EMPRESA = ?"),
                                              {cliente.toInt()});
        if (!e.isEmpty())
            sugestao = e.first().value(QStringLiteral("EMAIL_NFE")).toString().trimmed().isEmpty()
                           ? e.first().value(QStringLiteral("EMAIL")).toString().trimmed()
                           : e.first().value(QStringLiteral("EMAIL_NFE")).toString().trimmed();
    }
    const std::optional<QString> para =
        dialogs().inputQuery(QStringLiteral("TRAVEK - E-Mail"), QStringLiteral("E-mail do destinatário:"), sugestao);
    // A blank answer counts as giving up and ends without a message, like closing the box.
    if (!para || para->trimmed().isEmpty())
        return;
    try {
        // Comes before danfePdf, which draws the document loaded in the engine, and gives the path
        // of the XML to attach.
        const QString arquivo = carregaXml(*r);
        QFile xml(arquivo);
        if (!xml.open(QIODevice::ReadOnly))
            throw std::runtime_error(("Não foi possível ler o arquivo " + arquivo).toStdString());
        const QString chave = r->value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
        const history::ConfigEmail config = history::ConfigEmail::daEmpresa(m_principal.gerenciador());
        history::Email email;
        email.para = *para;
        // With no default subject in the company record, document 123 goes out as "NFC-e 123". The
        // body has no such fallback and may be empty.
        email.assunto = config.assunto.isEmpty() ? QStringLiteral("NFC-e %1").arg(r->value(QStringLiteral("COD_NFCE")).toInt())
                                                 : config.assunto;
        email.corpo = config.mensagem;
        // Both attachments are named after the document's key. The XML goes as the bytes of the
        // file, not as something written again by the engine.
        email.anexos = {{chave + QStringLiteral("-nfe.pdf"), QStringLiteral("application/pdf"),
                         history::danfePdf(*m_engine, history::SaidaDanfe{})},
                        {chave + QStringLiteral("-nfe.xml"), QStringLiteral("application/xml"), xml.readAll()}};
        // Runs on the window's own thread, so the screen waits for the server; daEmpresa leaves
        // the limit at its default of 30000 ms, that is 30 seconds.
        history::enviaEmail(config, email);
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
        // Without this return the success message below would follow the error.
        return;
    }
    dialogs().information(QStringLiteral("E-mail enviado."));
}

void TfrmHistoricoVendas::relatorioNfce()
{
    // A current row is required only as a sign that there is something to print. The report takes
    // all rows of the last search, not just the selected one.
    if (!registroParaImpressao(grdNfce, m_nfce, QStringLiteral("COD_NFCE")))
        return;
    mostraRelatorio(m_principal, history::pprNFCe({m_principal.gerenciador(), m_nfce->rows(), dtpNfceInicial->date(),
                                                  dtpNfceFinal->date()}));
}

// Tells what the authority knows of the current document. A pending one is first resolved and
// recorded; for the rest, or when nothing was resolved, the answer is only shown and the grid is
// left alone.
void TfrmHistoricoVendas::transmissao()
{
    const std::optional<sql::Row> r = atual(grdNfce, m_nfce, QStringLiteral("COD_NFCE"));
    if (!r) {
        dialogs().error(QStringLiteral("Não Existe Registro para Transmissão!"));
        return;
    }
    const QString chave = r->value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString().trimmed();
    // The query goes by the access key, so without one there is nothing to ask.
    if (chave.isEmpty()) {
        dialogs().message(QStringLiteral("NFC-e sem chave: o documento não foi transmitido."));
        return;
    }
    try {
        // resolveNfce runs only for a pending document, as the second operand is skipped
        // otherwise. True means that it has already shown its message; false falls through to the
        // plain query.
        if (checkout::situacaoDaLinha(*r) == checkout::SituacaoNfce::Indefinida && resolveNfce(*r))
            return;
        // A final outcome (or one another till settled meanwhile): the authority's answer.
        fiscal::NFeEngine engine;
        // Needs the full configuration for the service, which m_engine lacks: that one only got
        // the fixed settings for loading and printing. A local engine leaves the window's
        // untouched.
        history::configuraConsulta(engine, m_principal.gerenciador(),
                                   checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), home()),
                                   QDate::currentDate());
        dialogs().message(history::consultaChave(engine, chave).texto());
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
}

bool TfrmHistoricoVendas::resolveNfce(const sql::Row &nfce)
{
    // As the till does after login: consulted, recorded with its stock and cash flow when
    // authorised, the same signed document sent again when the authority never received it.
    // No new number is drawn.
    const int codNfce = nfce.value(QStringLiteral("COD_NFCE")).toInt();
    const std::optional<checkout::NfceReconciliada> r =
        reconciliaUmaNfce(m_principal.qryTemp(), nfce.value(QStringLiteral("COD_GERENCIADOR")).toInt(), codNfce);
    // Nothing was reconciled: no message and no new search here, and the caller goes on to consult
    // the key.
    if (!r)
        return false;
    // The search moves the selection to the last row, so the loop below brings it back to the
    // document just resolved, which also reloads its lines. With a payment form filter the
    // document may be listed more than once and its last row ends up current. If it no longer
    // passes the filters, the last row of the grid stays current.
    pesquisaNfce();
    for (int i = 0; i < m_nfce->rowCount(); ++i)
        if (m_nfce->rows().at(i).value(QStringLiteral("COD_NFCE")).toInt() == codNfce)
            grdNfce->setCurrentIndex(m_nfce->index(i, 0));
    QString texto = checkout::NfceReconciliation::texto(*r);
    // The detail goes on a second line, and only when there is one.
    if (!r->mensagem.isEmpty())
        texto += QLatin1Char('\n') + r->mensagem;
    dialogs().message(texto);
    return true;
}

// Prints the order's row with the items already in the detail grid; nothing is read from the
// database for it here. The items are the right ones because that grid follows the current row.
void TfrmHistoricoVendas::reimprimePedido()
{
    const std::optional<sql::Row> r = registroParaImpressao(grdPedidos, m_pedidos, QStringLiteral("COD_PEDIDO"));
    if (!r)
        return;
    mostraRelatorio(m_principal, history::pprCupomFiscal({m_principal.gerenciador(), *r, m_pedidosItens->rows()}));
}

// Lists all orders of the last search. The dates handed over for the report are those in the boxes
// at this moment.
void TfrmHistoricoVendas::listagemPedidos()
{
    if (!registroParaImpressao(grdPedidos, m_pedidos, QStringLiteral("COD_PEDIDO")))
        return;
    mostraRelatorio(m_principal, history::pprPedidosListagem({m_principal.gerenciador(), m_pedidos->rows(),
                                                              dtpPedInicial->date(), dtpPedFinal->date()}));
}

// Works like the order's reprint: the current row plus the rows of the item grid, given to the
// quotation's own report.
void TfrmHistoricoVendas::reimprimeOrcamento()
{
    const std::optional<sql::Row> r = registroParaImpressao(grdOrcamentos, m_orcamentos, QStringLiteral("COD_ORCAMENTO"));
    if (!r)
        return;
    mostraRelatorio(m_principal, history::pprOrcamento({m_principal.gerenciador(), *r, m_orcamentosItens->rows()}));
}

// The current row only proves that the list is not empty; the report receives the whole list.
void TfrmHistoricoVendas::listagemOrcamentos()
{
    if (!registroParaImpressao(grdOrcamentos, m_orcamentos, QStringLiteral("COD_ORCAMENTO")))
        return;
    mostraRelatorio(m_principal, history::pprOrcamentoListagem({m_principal.gerenciador(), m_orcamentos->rows(),
                                                                dtpOrcInicial->date(), dtpOrcFinal->date()}));
}

// These accessors return references to the rows held by the models, not copies. The next search or
// change of row replaces their contents, so a caller that needs them longer must copy.
const QList<sql::Row> &TfrmHistoricoVendas::nfces() const { return m_nfce->rows(); }
const QList<sql::Row> &TfrmHistoricoVendas::produtosNfce() const { return m_nfceProdutos->rows(); }
const QList<sql::Row> &TfrmHistoricoVendas::pagamentosNfce() const { return m_nfcePagamentos->rows(); }
const QList<sql::Row> &TfrmHistoricoVendas::pedidos() const { return m_pedidos->rows(); }
const QList<sql::Row> &TfrmHistoricoVendas::itensPedido() const { return m_pedidosItens->rows(); }
const QList<sql::Row> &TfrmHistoricoVendas::orcamentos() const { return m_orcamentos->rows(); }
const QList<sql::Row> &TfrmHistoricoVendas::itensOrcamento() const { return m_orcamentosItens->rows(); }

// The company record is refreshed when the program shows the window. Spontaneous events, which
// come from the window system, for example on restoring a minimised window, are passed over to
// spare the repeated refresh.
void TfrmHistoricoVendas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_principal.atualizaGerenciador();
}

// Escape closes the window like the exit button and goes no further. Other keys must reach the
// base class, or their normal handling would be lost.
void TfrmHistoricoVendas::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace tkavlo
