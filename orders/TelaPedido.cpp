#include "orders/TelaPedido.h"
#include "till/LargurasDaGrade.h"

#include "sale/NumeroDigitado.h"
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/DbError.h"
#include "shell/Dialogs.h"
#include "shell/Formats.h"
#include "shell/Principal.h"
#include "till/LookupRequest.h"
#include "till/RegisterLookups.h"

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

const QString kTituloIdentificacao = QStringLiteral("TRAVEK - Identificação ");
constexpr int kEmpresaCliente = 0;
constexpr int kEmpresaRepresentante = 3; // TfrmPesquisaEmpresas::kRepresentantes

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

QPushButton *botao(QWidget *parent, const char *nome, const QString &texto, const QString &tecla)
{
    auto *b = new QPushButton(texto + QLatin1Char('\n') + tecla, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMinimumSize(140, 50);
    return b;
}

int numeroDoItem(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    if (!ok)
        throw ErroConversao(QStringLiteral("'%1' não é um número de item válido.").arg(texto.trimmed()));
    return n;
}

} // namespace

TelaPedido::TelaPedido(TfrmPrincipal &principal, TipoDocumento tipo, const QString &nomeFinalizacao)
    : TelaEntradaVenda(principal, tipo), m_itens(colunasDo(tipo)), m_nomeFinalizacao(nomeFinalizacao)
{
    const bool orcamento = tipo == TipoDocumento::Orcamento;
    setWindowTitle(orcamento ? QStringLiteral("TRAVEK - Orçamentos") : QStringLiteral("TRAVEK - Pedidos"));
    setProperty("maximizada", true);
    montaTela(orcamento ? QStringLiteral("Orçamentos") : QStringLiteral("Pedidos"));
}

void TelaPedido::montaTela(const QString &titulo)
{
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

    grdItens->setModel(&m_itens);
    grdItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdItens->setSelectionMode(QAbstractItemView::SingleSelection);
    grdItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdItens->verticalHeader()->hide();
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
    memObservacoes->setTabChangesFocus(true);
    edtFrete = new QLineEdit(QStringLiteral("0,00"), this);
    edtFrete->setObjectName(QStringLiteral("edtFrete"));
    edtFrete->setAlignment(Qt::AlignRight);
    for (QPushButton *b : {btnCliente, btnRepresentante})
        b->setMaximumWidth(32);
    connect(btnCliente, &QPushButton::clicked, this, [this] {
        pesquisaEmpresas(m_principal, kEmpresaCliente,
                         {Solicitante::ch_pedidos, this, [this](const sql::Row &e) {
                              edtCliente->setText(e.value("COD_EMPRESA").toString());
                              edtNome->setText(e.value("RAZAO_SOCIAL").toString());
                              edtCliente->setFocus();
                          }});
    });
    connect(btnRepresentante, &QPushButton::clicked, this, [this] {
        pesquisaEmpresas(m_principal, kEmpresaRepresentante,
                         {Solicitante::ch_pedidos, this, [this](const sql::Row &e) {
                              edtRepresentante->setText(e.value("COD_EMPRESA").toString());
                              edtNomeRepresentante->setText(e.value("RAZAO_SOCIAL").toString());
                              edtRepresentante->setFocus();
                          }});
    });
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
    btnIniciarVenda = botao(this, "btnIniciarVenda", QStringLiteral("&Iniciar Venda"), QStringLiteral("(F2)"));
    btnIniciarVenda->setToolTip(orcamento ? QStringLiteral("Iniciar um novo orçamento")
                                          : QStringLiteral("Iniciar um novo pedido"));
    auto *btnConsProdutos = botao(this, "btnConsProdutos", QStringLiteral("&Cons. Produtos"), QStringLiteral("(F3)"));
    auto *btnAlteraQtde = botao(this, "btnAlteraQtde", QStringLiteral("&Altera Qtde"), QStringLiteral("(F4)"));
    auto *btnCancelaItem = botao(this, "btnCancelaItem", QStringLiteral("&Cancela Item"), QStringLiteral("(F5)"));
    auto *btnProdSemCodigo = botao(this, "btnProdSemCodigo", QStringLiteral("&Prod Sem Código"), QStringLiteral("(F6)"));
    auto *btnCancelarVenda = botao(this, "btnCancelarVenda", QStringLiteral("&Cancelar Venda"), QStringLiteral("(F7)"));
    auto *btnDesconto = botao(this, "btnDesconto", QStringLiteral("&Desconto"), QStringLiteral("(F8)"));
    btnFinalizar = botao(this, "btnFinalizar", QStringLiteral("&Finalizar"), QStringLiteral("(F9)"));
    auto *btnAlteraNome = botao(this, "btnAlteraNome", QStringLiteral("&Altera Nome"), QStringLiteral("(F10)"));
    connect(btnIniciarVenda, &QPushButton::clicked, this, &TelaPedido::actIniciar);
    connect(btnConsProdutos, &QPushButton::clicked, this, &TelaPedido::actConsultaProdutos);
    connect(btnAlteraQtde, &QPushButton::clicked, this, &TelaPedido::actAlteraQuantidade);
    connect(btnCancelaItem, &QPushButton::clicked, this, &TelaPedido::actCancelaItem);
    connect(btnProdSemCodigo, &QPushButton::clicked, this, &TelaPedido::actProdutoSemCodigo);
    connect(btnCancelarVenda, &QPushButton::clicked, this, &TelaPedido::actCancelar);
    connect(btnDesconto, &QPushButton::clicked, this, &TelaPedido::actDesconto);
    connect(btnFinalizar, &QPushButton::clicked, this, &TelaPedido::actFinalizar);
    connect(btnAlteraNome, &QPushButton::clicked, this, &TelaPedido::actAlteraDescricao);
    auto *comandos = new QGridLayout;
    const QList<QPushButton *> botoes{btnIniciarVenda, btnConsProdutos, btnAlteraQtde, btnCancelaItem, btnProdSemCodigo,
                                      btnCancelarVenda, btnDesconto, btnFinalizar, btnAlteraNome};
    for (int i = 0; i < botoes.size(); ++i)
        comandos->addWidget(botoes[i], i / 3, i % 3);

    m_lateral = new QVBoxLayout;
    m_lateral->addLayout(painel);
    m_lateral->addLayout(comandos);

    // Entry line and status line.
    auto *entrada = linhaDeEntrada();
    lblUsuario = new QLabel(this);
    lblUsuario->setObjectName(QStringLiteral("lblUsuario"));
    Label7 = new QLabel(this);
    Label7->setObjectName(QStringLiteral("Label7"));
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

    setTabOrder(edtCodigoBarras, edtQuantidade);
    setTabOrder(edtQuantidade, edtCliente);
    setTabOrder(edtCliente, edtNome);
    setTabOrder(edtNome, edtRepresentante);
    setTabOrder(edtRepresentante, memObservacoes);
    setTabOrder(memObservacoes, edtFrete);
}

void TelaPedido::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window sees every key before its fields (also those a subclass added).
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    lblUsuario->setText(m_principal.FUsuario);
    Label7->clear();
    edtCodigoBarras->setFocus();
}

bool TelaPedido::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == lblSair) {
        fecha();
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        if (watched == edtCliente)
            clienteLido();
        else if (watched == edtRepresentante)
            representanteLido();
        else if (watched == edtFrete)
            freteLido();
    }
    if (event->type() == QEvent::KeyPress && watched == memObservacoes) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return false; // a line break in the notes
    }
    return TelaEntradaVenda::eventFilter(watched, event);
}

bool TelaPedido::teclaDeFuncao(int key)
{
    switch (key) {
    case Qt::Key_F2: actIniciar(); return true;
    case Qt::Key_F3: actConsultaProdutos(); return true;
    case Qt::Key_F4: actAlteraQuantidade(); return true;
    case Qt::Key_F5: actCancelaItem(); return true;
    case Qt::Key_F6: actProdutoSemCodigo(); return true;
    case Qt::Key_F7: actCancelar(); return true;
    case Qt::Key_F8: actDesconto(); return true;
    case Qt::Key_F9: actFinalizar(); return true;
    case Qt::Key_F10: actAlteraDescricao(); return true;
    default: return false;
    }
}

void TelaPedido::fecha()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

QString TelaPedido::nomeDaEmpresa(const QVariant &codigo) const
{
    const QVariant nome = sql::scalar(m_principal.qryTemp(),
                                      QStringLiteral("select RAZAO_SOCIAL from EMPRESAS where COD_EMPRESA = ?"), {codigo});
    return nome.isNull() ? QString() : nome.toString();
}

// ---- Start -------------------------------------------------------------------------

bool TelaPedido::inicia()
{
    if (!m_principal.caixaValido) {
        dialogs().error(QStringLiteral("O número do caixa (travek.ini, [CAIXA] COD_CAIXA) não é válido: "
                                       "o documento não pode ser iniciado."));
        return false;
    }
    m_venda.inicia(QString());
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

void TelaPedido::mostraRepresentante()
{
    const QVariant codigo = m_venda.cabecalho().value(QStringLiteral("COD_REPRESENTANTE"));
    edtRepresentante->setText(codigo.isNull() ? QString() : codigo.toString());
    edtNomeRepresentante->setText(codigo.isNull() ? QString() : nomeDaEmpresa(codigo));
}

void TelaPedido::actIniciar()
{
    protegido([this] { inicia(); });
}

// ---- Lines ---------------------------------------------------------------------------

void TelaPedido::codigoDeBarrasLido()
{
    adicionaItem(edtCodigoBarras->text(), QString());
}

void TelaPedido::adicionaItem(const QString &codigoDeBarras, const QString &codProduto)
{
    if (m_lendo)
        return;
    m_lendo = true; // dialogs shown from here must not re-read the field
    protegido([&] {
        if (!m_venda.aberta()) {
            dialogs().error(kNaoInicializada);
            edtCodigoBarras->clear();
            btnIniciarVenda->setFocus();
            return;
        }
        if (registraProduto({codigoDeBarras, codProduto}))
            recarregaItens();
    });
    m_lendo = false;
}

void TelaPedido::recarregaItens()
{
    m_itens.setRows(m_venda.itens());
    if (m_itens.rowCount() > 0) {
        grdItens->selectRow(m_itens.rowCount() - 1);
        grdItens->scrollToBottom();
    }
}

void TelaPedido::actConsultaProdutos()
{
    consultaDePrecos(m_principal);
}

void TelaPedido::actAlteraQuantidade()
{
    edtQuantidade->setFocus();
    edtQuantidade->selectAll();
}

void TelaPedido::actProdutoSemCodigo()
{
    pesquisaProdutos(m_principal, {Solicitante::ch_pedidos, this, [this](const sql::Row &p) {
                                       if (!p.isEmpty())
                                           adicionaItem(QString(), p.value("COD_PRODUTO").toString());
                                   }});
}

void TelaPedido::actCancelaItem()
{
    protegido([this] {
        if (!m_venda.aberta()) {
            dialogs().message(kNaoInicializada);
            return;
        }
        if (!autoriza())
            return;
        const std::optional<QString> r = dialogs().inputQuery(QStringLiteral("TRAVEK - Cancelamento de Item "),
                                                              QStringLiteral("Insira o Item a ser cancelado"));
        if (!r || r->trimmed().isEmpty())
            return;
        m_venda.cancelaItem(numeroDoItem(*r));
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

void TelaPedido::actCancelar()
{
    protegido([this] {
        if (!autoriza())
            return;
        if (!m_venda.aberta()) {
            dialogs().message(kNaoInicializada);
            return;
        }
        if (!dialogs().confirm(QStringLiteral("Deseja cancelar essa venda?")))
            return;
        m_venda.cancela();
        Label7->clear();
        mostraTotais(0, 0);
        edtNomeRepresentante->clear();
        m_itens.clear();
        if (m_venda.regras().tipo == TipoDocumento::Orcamento)
            lblCupom->clear();
    });
}

void TelaPedido::actDesconto()
{
    protegido([this] {
        if (!m_venda.aberta()) {
            dialogs().message(kNaoInicializada);
            return;
        }
        if (!autoriza())
            return;
        const std::optional<QString> item =
            dialogs().inputQuery(kTituloIdentificacao, QStringLiteral("Insira o Item para desconto"));
        if (!item)
            return;
        const std::optional<QString> valor =
            dialogs().inputQuery(kTituloIdentificacao, QStringLiteral("Insira o valor do desconto"));
        if (!valor)
            return;
        const int numero = numeroDoItem(*item);
        Desconto desconto;
        QString texto = valor->trimmed();
        if (texto.startsWith(QLatin1Char('%'))) {
            desconto.percentual = true;
            texto.remove(0, 1);
        }
        desconto.valor = numeroDigitado(texto, {desconto.percentual ? QStringLiteral("percentual de desconto")
                                                                    : QStringLiteral("desconto")});
        m_venda.aplicaDesconto(numero, desconto);
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

void TelaPedido::actAlteraDescricao()
{
    protegido([this] {
        const QModelIndex atual = grdItens->currentIndex();
        const int linha = atual.isValid() ? atual.row() : m_itens.rowCount() - 1;
        if (!m_venda.aberta() || linha < 0)
            return;
        const sql::Row &item = m_itens.rows().at(linha);
        const std::optional<QString> nova = dialogs().inputQuery(
            QStringLiteral("TRAVEK - Alteração de descrição:"), QStringLiteral("Descrição:"), item.value("DESCRICAO").toString());
        if (!nova)
            return;
        m_venda.alteraDescricao(item.value("NRO_ITEM").toInt(), *nova);
        recarregaItens();
        grdItens->selectRow(linha);
    });
}

void TelaPedido::actFinalizar()
{
    if (!m_venda.aberta()) {
        dialogs().error(kNaoInicializada);
        return;
    }
    passaCamposAoCabecalho();
    m_principal.CriaForm(m_nomeFinalizacao);
}

// ---- Header fields -------------------------------------------------------------------

void TelaPedido::clienteLido()
{
    protegido([this] {
        const QString codigo = edtCliente->text().trimmed();
        if (codigo.isEmpty()) {
            edtNome->clear();
            return;
        }
        const QString nome = nomeDaEmpresa(codigo.toInt());
        if (codigo.toInt() == 0 || nome.isNull()) {
            dialogs().message(QStringLiteral("Cliente Não Cadastrado"));
            edtCliente->setFocus();
            return;
        }
        edtNome->setText(nome);
    });
}

void TelaPedido::representanteLido()
{
    protegido([this] {
        const QString codigo = edtRepresentante->text().trimmed();
        if (codigo.isEmpty()) {
            edtNomeRepresentante->clear();
        } else {
            const QString nome = nomeDaEmpresa(codigo.toInt());
            if (codigo.toInt() == 0 || nome.isNull()) {
                dialogs().message(QStringLiteral("Representante Não Cadastrado"));
                edtRepresentante->setFocus();
            } else {
                edtNomeRepresentante->setText(nome);
            }
        }
        // The next document on this till starts with the representative typed here.
        IniFile(InstallFolder::settingsFile()).writeString(ini::Representante, ini::Codigo, codigo);
    });
}

void TelaPedido::freteLido()
{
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
    sql::Row &c = m_venda.cabecalho();
    bool ok = false;
    const int cliente = edtCliente->text().trimmed().toInt(&ok);
    c["COD_CLIENTE"] = ok ? QVariant(cliente) : QVariant(QMetaType(QMetaType::Int));
    c["OBSERVACAO_NOME"] = edtNome->text().left(100);
    const int representante = edtRepresentante->text().trimmed().toInt(&ok);
    c["COD_REPRESENTANTE"] = ok ? QVariant(representante) : QVariant(QMetaType(QMetaType::Int));
    c["OBSERVACOES"] = memObservacoes->toPlainText().left(2000);
}

void TelaPedido::reinicia()
{
    m_venda.fecha();
    m_itens.clear();
    edtNomeRepresentante->clear();
    mostraTotais(0, 0);
    lblCupom->clear();
}

} // namespace tkavlo
