/*
 * Runs the operator's payment console: a settings page, a payment page, a print preview and a log,
 * kept in step by the status of one sale. Opening the payment page activates the printer and the
 * engine, a first value typed there starts a sale, and payments are added until they cover the
 * total, which finishes the sale; a failure while finishing cancels it. SetStatusVenda() is the
 * hub: it enables the groups, gives the operation button its role and saves the sale. The redraw
 * methods copy m_venda and the engine's answers to the widgets, so they have to run after the data
 * has changed. Exceptions from the payment and settings actions end as log text instead of
 * reaching Qt's event loop.
 */
#include "TFormPrincipal.h"
#include "CampoValor.h"
#include "ComprovanteOperacao.h"
#include "TefDialogos.h"
#include "device/TefError.h"

#include "settings/InstallFolder.h"
#include "settings/TechnicalLog.h"
#include "ui/Dialogs.h"
#include "ui/UnhandledErrors.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace tkavlo::tef {

namespace {
// Holds the console that receives unhandled errors. QPointer turns null by itself when the window
// is destroyed, so a late caller of FormPrincipal() gets null and not a dangling pointer.
QPointer<TFormPrincipal> &consoleAtual()
{
    static QPointer<TFormPrincipal> c;
    return c;
}
const char *kTexturaURL = "https://www.travek.com.br";
} // namespace

TFormPrincipal *FormPrincipal() { return consoleAtual(); }

// Runs one action and writes what it throws to the log, since an exception must not leave a Qt
// slot. TefError is caught first so that its own class name is logged. Whatever the action did
// before throwing stays done, so actions have to put the status right themselves.
template <typename F> void TFormPrincipal::protegido(F &&acao)
{
    try {
        acao();
    } catch (const TefError &e) {
        TratarException(e.classe(), e.mensagem());
    } catch (const std::exception &e) {
        TratarException("Exception", QString::fromUtf8(e.what()));
    }
}

// The settings file takes the name of the executable, so a program called caixa uses caixa.ini and
// a renamed copy gets settings of its own. With no name to go by it falls back to tkavlo.ini.
QString TFormPrincipal::arquivoConfiguracao()
{
    const QString nome = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return InstallFolder::file((nome.isEmpty() ? QStringLiteral("tkavlo") : nome) + QStringLiteral(".ini"));
}

QString TFormPrincipal::arquivoVenda() { return InstallFolder::file(QStringLiteral("Venda.ini")); }

// The pages and the output column have to exist before conectar() and the first calls that fill
// them, because those use the widget pointers without testing them. The sale is built first of
// all, as its status gives lSituacao its text.
TFormPrincipal::TFormPrincipal(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), m_venda(std::make_unique<TVenda>(arquivoVenda()))
{
    InstallFolder::ensureExists();
    setObjectName(QStringLiteral("FormPrincipal"));
    setWindowTitle(QStringLiteral("TEF API - Demo"));
    // Without a primary screen the design size is used, so the limits below still have something
    // to work with.
    const QSize espaco = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry().size()
                                                        : QSize(1110, 640);
    // The minimum never exceeds the free screen area: on 1024x600 it becomes 1024x500, and the
    // resize further down gives 1024x600.
    setMinimumSize(QSize(1110, 500).boundedTo(espaco));

    m_paginas = new QStackedWidget(this);
    m_paginas->addWidget(criarPaginaConfiguracao());
    m_paginas->addWidget(criarPaginaOperacao());
    mLog = new QPlainTextEdit(this);
    mLog->setReadOnly(true);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setToolTip(QStringLiteral("Registro técnico das operações, para o suporte."));
    btLimparLog = new QPushButton(QStringLiteral("Limpar"), this);
    lSituacao = new QLabel(situacaoParaOperador(m_venda->Status), this);
    lSituacao->setObjectName(QStringLiteral("lSituacao"));
    lSituacao->setWordWrap(true);
    QFont destaque = lSituacao->font();
    destaque.setBold(true);
    lSituacao->setFont(destaque);
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(m_paginas, 3);
    esquerda->addWidget(lSituacao);
    auto *logLinha = new QHBoxLayout;
    logLinha->addWidget(mLog, 1);
    logLinha->addWidget(btLimparLog, 0, Qt::AlignTop);
    esquerda->addLayout(logLinha, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(esquerda, 1);
    layout->addWidget(criarColunaSaida());
    resize(QSize(1110, 640).boundedTo(espaco));
    if (const QScreen *tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    // The columns match, in order, the cells that AtualizarPagamentosVendaNaInterface() builds for
    // a payment; a new column has to be added in both places and in the widths.
    sgPagamentos->setColumnCount(7);
    sgPagamentos->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Forma de Pagamento"),
                                             QStringLiteral("Valor"), QStringLiteral("NSU"), QStringLiteral("Rede"),
                                             QStringLiteral("Status"), QStringLiteral("CNPJ Credenciadora")});
    const int larguras[] = {35, 150, 100, 110, 110, 100, 140};
    for (int i = 0; i < 7; ++i)
        sgPagamentos->setColumnWidth(i, larguras[i]);

    conectar();
    instalarEventosTEF();
    m_paginas->setCurrentIndex(0);
    btMudaPagina->setText(QStringLiteral("Operação TEF"));
    LerConfiguracao();
    MensagemTEF(QString(), QString()); // clears both panels
    SetTipoBotaoOperacao(bopCancelarEsperaTEF);
    // Written straight to the field, so nothing is redrawn or saved. As the value differs from
    // stsLivre, the first SetStatusVenda(stsLivre) does not return early and really draws the free
    // till.
    m_venda->Status = stsFinalizada;
    m_cancelarEspera = false;
    // Errors of the program still reach the operator; only the console's own are logged.
    consoleAtual() = this;
    // The console is looked up when the error happens and not captured, so the handler copes with
    // a window that is already gone: the error then goes to a dialog.
    setUnhandledErrorHandler([](const QString &mensagem) {
        TFormPrincipal *c = consoleAtual();
        if (c && c->erroDoConsole())
            c->TratarException("Exception", mensagem);
        else
            dialogs().error(mensagem);
    });
    // Comes after LerConfiguracao() because the search empties the port list but carries over the
    // text it finds in the box.
    ProcurarPortas();
}

TFormPrincipal::~TFormPrincipal()
{
    // If another console has taken over since, its registration and its error handler must stay.
    if (consoleAtual() == this) {
        consoleAtual() = nullptr;
        setUnhandledErrorHandler(nullptr);
    }
}

// Tells whether the operator is working in this window. It climbs the parents of the modal, active
// and focused widgets, so a dialog opened with the console as its parent counts too. A null widget
// just skips the inner loop.
bool TFormPrincipal::erroDoConsole() const
{
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow(), QApplication::focusWidget()})
        for (QObject *o = w; o; o = o->parent())
            if (o == this)
                return true;
    return false;
}

// Builds the settings page. The widgets are created without a parent: the layouts hand them to
// their group boxes, the grid hands those to the page, and the stack in the constructor takes the
// page. A widget left out of a layout would have no owner.
QWidget *TFormPrincipal::criarPaginaConfiguracao()
{
    auto *pagina = new QWidget;
    const auto combo = [](const QStringList &itens) {
        auto *c = new QComboBox;
        c->addItems(itens);
        return c;
    };
    cbxGP = combo(nomesModelosTEF());
    cbxQRCode = combo({QStringLiteral("Não Suportado"), QStringLiteral("Auto"), QStringLiteral("Exibir no PinPad"),
                       QStringLiteral("Exibir na Tela"), QStringLiteral("Imprimir")});
    edLog = new QLineEdit;
    sbArqLog = new QPushButton(QStringLiteral("..."));
    // The order matters: ImprimirComprovantes() goes by the index, 0 to print, 1 to ask, anything
    // else to leave the customer's copy out.
    cbxImpressaoViaCliente = combo({QStringLiteral("Imprimir"), QStringLiteral("Perguntar"), QStringLiteral("Não Imprimir")});
    cbxTransacaoPendente = combo({QStringLiteral("Confirmar"), QStringLiteral("Estornar"), QStringLiteral("Perguntar")});
    cbxTransacaoPendenteInicializacao = combo({QStringLiteral("Não Fazer nada"), QStringLiteral("Processar Pendentes"),
                                               QStringLiteral("Cancelar/Estornar")});
    cbAutoAtendimento = new QCheckBox(QStringLiteral("Terminal de Auto atendimento"));
    cbSuportaDesconto = new QCheckBox(QStringLiteral("Suporta Desconto"));
    cbSuportaSaque = new QCheckBox(QStringLiteral("Suporta Saque"));
    cbImprimirViaReduzida = new QCheckBox(QStringLiteral("Imprimir Via Reduzida"));
    cbConfirmarAutomaticamente = new QCheckBox(QStringLiteral("Confirmar Transação Automaticamente"));
    btTestarTEF = new QPushButton(QStringLiteral("Testar TEF"));
    btSalvarParametros = new QPushButton(QStringLiteral("Salvar Parâmetros"));
    btLerParametros = new QPushButton(QStringLiteral("Ler Parâmetros"));

    auto *gbTEF = new QGroupBox(QStringLiteral("TEF"));
    auto *fTEF = new QFormLayout(gbTEF);
    fTEF->addRow(QStringLiteral("Gerenciador TEF"), cbxGP);
    fTEF->addRow(QStringLiteral("QRCode"), cbxQRCode);
    auto *logLinha = new QHBoxLayout;
    logLinha->addWidget(edLog, 1);
    logLinha->addWidget(sbArqLog);
    fTEF->addRow(QStringLiteral("Arq.Log:"), logLinha);
    fTEF->addRow(QStringLiteral("Imprimir Via Cliente"), cbxImpressaoViaCliente);
    fTEF->addRow(QStringLiteral("Transação Pendente"), cbxTransacaoPendente);
    fTEF->addRow(QStringLiteral("Pendencia na Inicialização"), cbxTransacaoPendenteInicializacao);
    for (QCheckBox *c : {cbAutoAtendimento, cbSuportaDesconto, cbSuportaSaque, cbImprimirViaReduzida, cbConfirmarAutomaticamente})
        fTEF->addRow(c);
    auto *botoesTEF = new QHBoxLayout;
    botoesTEF->addWidget(btTestarTEF);
    botoesTEF->addWidget(btSalvarParametros);
    botoesTEF->addWidget(btLerParametros);
    fTEF->addRow(botoesTEF);

    edRazaoSocial = new QLineEdit(QStringLiteral("TRAVEK"));
    edAplicacaoNome = new QLineEdit(QStringLiteral("TEFAPIDemo"));
    edAplicacaoVersao = new QLineEdit(QStringLiteral("1.0"));
    edSHCNPJ = new QLineEdit;
    auto *gbSH = new QGroupBox(QStringLiteral("Software House e Aplicação"));
    auto *fSH = new QFormLayout(gbSH);
    fSH->addRow(QStringLiteral("Nome"), edRazaoSocial);
    fSH->addRow(QStringLiteral("Nome Aplicação"), edAplicacaoNome);
    fSH->addRow(QStringLiteral("Versão"), edAplicacaoVersao);
    fSH->addRow(QStringLiteral("CNPJ"), edSHCNPJ);

    edEstabRazao = new QLineEdit(QStringLiteral("TRAVEK"));
    edEstabCNPJ = new QLineEdit;
    auto *gbEstab = new QGroupBox(QStringLiteral("Estabelecimento Comercial"));
    auto *fEstab = new QFormLayout(gbEstab);
    fEstab->addRow(QStringLiteral("Razão Social"), edEstabRazao);
    fEstab->addRow(QStringLiteral("CNPJ"), edEstabCNPJ);

    cbxModeloPosPrinter = combo(nomesModelosPosPrinter());
    cbxPorta = new QComboBox;
    // Editable, so a port that the search does not find can be typed and kept.
    cbxPorta->setEditable(true);
    btSerial = new QPushButton(QStringLiteral("Serial"));
    btProcuraImpressoras = new QPushButton(QStringLiteral("Procurar"));
    seColunas = new QSpinBox;
    seColunas->setRange(1, 999);
    seEspLinhas = new QSpinBox;
    seEspLinhas->setRange(0, 255);
    seLinhasPular = new QSpinBox;
    seLinhasPular->setRange(0, 255);
    cbxPagCodigo = combo(nomesPaginasCodigo());
    btTestarPosPrinter = new QPushButton(QStringLiteral("Testar"));
    auto *gbImpressora = new QGroupBox(QStringLiteral("Impressora"));
    auto *fImp = new QFormLayout(gbImpressora);
    fImp->addRow(QStringLiteral("Modelo"), cbxModeloPosPrinter);
    auto *portaLinha = new QHBoxLayout;
    portaLinha->addWidget(cbxPorta, 1);
    portaLinha->addWidget(btSerial);
    portaLinha->addWidget(btProcuraImpressoras);
    fImp->addRow(QStringLiteral("Porta"), portaLinha);
    fImp->addRow(QStringLiteral("Colunas"), seColunas);
    fImp->addRow(QStringLiteral("Espaços"), seEspLinhas);
    fImp->addRow(QStringLiteral("Linhas Pular"), seLinhasPular);
    fImp->addRow(QStringLiteral("Pág. de código"), cbxPagCodigo);
    fImp->addRow(btTestarPosPrinter);

    auto *grade = new QGridLayout(pagina);
    grade->addWidget(gbTEF, 0, 0, 3, 1);
    grade->addWidget(gbSH, 0, 1);
    grade->addWidget(gbEstab, 1, 1);
    grade->addWidget(gbImpressora, 2, 1);
    return pagina;
}

// Builds the payment page. Whether its groups and buttons are enabled is left to SetStatusVenda(),
// which has to run before the page is of use.
QWidget *TFormPrincipal::criarPaginaOperacao()
{
    auto *pagina = new QWidget;
    lStatus = new QLabel;
    QFont grande = lStatus->font();
    grande.setPointSize(grande.pointSize() + 12);
    grande.setBold(true);
    lStatus->setFont(grande);
    lNumOperacao = new QLabel;
    lNumOperacao->setFont(grande);
    btOperacao = new QPushButton;
    btOperacao->setObjectName(QStringLiteral("btOperacao"));
    auto *pStatus = new QHBoxLayout;
    pStatus->addWidget(lStatus, 1);
    pStatus->addWidget(lNumOperacao);
    pStatus->addWidget(btOperacao);

    // Makes an amount box. Read-only ones are bold and show results; the others get CampoValor for
    // typing and are connected to valorDigitado() in conectar().
    const auto valor = [](bool leitura) {
        auto *e = new QLineEdit(QStringLiteral("0,00"));
        e->setAlignment(Qt::AlignRight);
        if (leitura) {
            e->setReadOnly(true);
            QFont f = e->font();
            f.setBold(true);
            e->setFont(f);
        } else {
            CampoValor::instalar(e);
        }
        return e;
    };
    seValorInicialVenda = valor(false);
    seValorInicialVenda->setObjectName(QStringLiteral("seValorInicialVenda"));
    seTotalDesconto = valor(false);
    seTotalAcrescimo = valor(false);
    edTotalVenda = valor(true);
    edTotalPago = valor(true);
    edTroco = valor(true);
    for (QLineEdit *e : {edTotalVenda, edTotalPago, edTroco})
        e->setText(QStringLiteral("0.00"));
    btEfetuarPagamentos = new QPushButton(QStringLiteral("Pagamentos"));
    btEfetuarPagamentos->setObjectName(QStringLiteral("btEfetuarPagamentos"));
    btEfetuarPagamentos->setDefault(true);
    btAdministrativo = new QPushButton(QStringLiteral("Administrativo"));
    cbSimularErroNoDoctoFiscal = new QCheckBox(QStringLiteral("Simular Erro Docto Fiscal"));
    btObterCPF = new QPushButton(QStringLiteral("Solicita CPF"));
    btMsgPinPad = new QPushButton(QStringLiteral("Msg PinPad"));
    gbValores = new QGroupBox(QStringLiteral("Valores da Operação"));
    auto *fValores = new QFormLayout(gbValores);
    fValores->addRow(QStringLiteral("Valor Inicial"), seValorInicialVenda);
    fValores->addRow(QStringLiteral("Desconto"), seTotalDesconto);
    fValores->addRow(QStringLiteral("Acréscimo"), seTotalAcrescimo);
    fValores->addRow(QStringLiteral("Total Operação"), edTotalVenda);
    fValores->addRow(QStringLiteral("Total Pago"), edTotalPago);
    fValores->addRow(QStringLiteral("Troco"), edTroco);
    fValores->addRow(btEfetuarPagamentos);
    fValores->addRow(btAdministrativo);
    fValores->addRow(cbSimularErroNoDoctoFiscal);
    auto *pinpad = new QHBoxLayout;
    pinpad->addWidget(btObterCPF);
    pinpad->addWidget(btMsgPinPad);
    fValores->addRow(pinpad);

    sgPagamentos = new QTableWidget;
    sgPagamentos->setObjectName(QStringLiteral("sgPagamentos"));
    sgPagamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, since the delete button acts on the current row alone.
    sgPagamentos->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is a copy of the sale and is rebuilt at each refresh, so an edit made in a cell
    // would be lost.
    sgPagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgPagamentos->verticalHeader()->hide();
    btIncluirPagamento = new QPushButton(QStringLiteral("Incluir"));
    btExcluirPagamento = new QPushButton(QStringLiteral("Excluir"));
    gbPagamentos = new QGroupBox(QStringLiteral("Pagamentos"));
    auto *lPag = new QVBoxLayout(gbPagamentos);
    lPag->addWidget(sgPagamentos, 1);
    auto *botoesPag = new QHBoxLayout;
    botoesPag->addStretch();
    botoesPag->addWidget(btIncluirPagamento);
    botoesPag->addWidget(btExcluirPagamento);
    lPag->addLayout(botoesPag);

    auto *corpo = new QHBoxLayout;
    corpo->addWidget(gbValores);
    corpo->addWidget(gbPagamentos, 1);
    auto *layout = new QVBoxLayout(pagina);
    layout->addLayout(pStatus);
    layout->addLayout(corpo, 1);
    return pagina;
}

// Builds the column that stays in view on both pages. pSaida is a widget of its own so that
// SetStatusVenda() can switch the preview and its buttons on and off together.
QWidget *TFormPrincipal::criarColunaSaida()
{
    auto *coluna = new QWidget;
    coluna->setFixedWidth(330);
    pSaida = new QWidget;
    lSaidaImpressao = new QLabel(QStringLiteral("Saída de Impressão"));
    mImpressao = new QPlainTextEdit;
    mImpressao->setObjectName(QStringLiteral("mImpressao"));
    mImpressao->setReadOnly(true);
    mImpressao->setFont(QFont(QStringLiteral("Monospace")));
    mImpressao->setLineWrapMode(QPlainTextEdit::NoWrap);
    btImprimir = new QPushButton(QStringLiteral("Imprimir"));
    btLimparImpressora = new QPushButton(QStringLiteral("Limpar"));
    cbEnviarImpressora = new QCheckBox(QStringLiteral("Enviar Impressora"));
    auto *lSaida = new QVBoxLayout(pSaida);
    lSaida->setContentsMargins(0, 0, 0, 0);
    lSaida->addWidget(lSaidaImpressao);
    lSaida->addWidget(mImpressao, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(btImprimir);
    botoes->addWidget(btLimparImpressora);
    botoes->addWidget(cbEnviarImpressora);
    lSaida->addLayout(botoes);
    pQRCode = new QLabel;
    pQRCode->setAlignment(Qt::AlignCenter);
    pQRCode->setMinimumHeight(200);
    // Starts hidden, so the preview has the whole height until there is something to show here.
    pQRCode->hide();
    btMudaPagina = new QPushButton;
    btMudaPagina->setObjectName(QStringLiteral("btMudaPagina"));
    pMensagem = new QWidget;
    pMensagemOperador = new QLabel;
    pMensagemCliente = new QLabel;
    for (QLabel *l : {pMensagemOperador, pMensagemCliente}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setFrameShape(QFrame::Box);
    }
    auto *lMsg = new QVBoxLayout(pMensagem);
    lMsg->addWidget(new QLabel(QStringLiteral("Mensagem Operador")));
    lMsg->addWidget(pMensagemOperador);
    lMsg->addWidget(new QLabel(QStringLiteral("Mensagem Cliente")));
    lMsg->addWidget(pMensagemCliente);
    lURLTEF = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(QLatin1String(kTexturaURL)));
    lURLTEF->setOpenExternalLinks(true);
    auto *layout = new QVBoxLayout(coluna);
    layout->addWidget(pSaida, 1);
    layout->addWidget(pQRCode, 1);
    layout->addWidget(btMudaPagina);
    layout->addWidget(pMensagem);
    layout->addWidget(lURLTEF);
    return coluna;
}

// Ties the widgets to their actions. It needs every widget built, and it runs before the settings
// are loaded, so values put into the boxes from then on already reach valorDigitado().
void TFormPrincipal::conectar()
{
    // Takes a member function pointer so that each button gets the same protegido() wrapping; an
    // action with arguments needs a lambda of its own, as the delete button below.
    const auto ligar = [this](QPushButton *b, void (TFormPrincipal::*m)()) {
        connect(b, &QPushButton::clicked, this, [this, m] { protegido([&] { (this->*m)(); }); });
    };
    ligar(btMudaPagina, &TFormPrincipal::MudarPagina);
    ligar(btEfetuarPagamentos, &TFormPrincipal::EfetuarPagamentos);
    ligar(btIncluirPagamento, &TFormPrincipal::IncluirPagamento);
    ligar(btOperacao, &TFormPrincipal::OperacaoClick);
    ligar(btAdministrativo, &TFormPrincipal::Administrativo);
    ligar(btObterCPF, &TFormPrincipal::ObterCPF);
    ligar(btMsgPinPad, &TFormPrincipal::MsgPinPad);
    ligar(btTestarTEF, &TFormPrincipal::TestarTEF);
    ligar(btTestarPosPrinter, &TFormPrincipal::TestarPosPrinter);
    ligar(btSerial, &TFormPrincipal::ConfigurarSerial);
    ligar(btProcuraImpressoras, &TFormPrincipal::ProcurarPortas);
    ligar(btSalvarParametros, &TFormPrincipal::GravarConfiguracao);
    ligar(btLerParametros, &TFormPrincipal::LerConfiguracao);
    ligar(sbArqLog, &TFormPrincipal::AbrirLog);
    connect(btExcluirPagamento, &QPushButton::clicked, this, [this] {
        protegido([&] {
            // With no row selected currentRow() is -1, ExcluirPagamento() throws, and the status
            // line after it is not reached.
            ExcluirPagamento(sgPagamentos->currentRow());
            SetStatusVenda(stsEmPagamento);
        });
    });
    connect(btImprimir, &QPushButton::clicked, this, [this] {
        protegido([&] {
            // Sends the whole preview again in one go; without an active printer the click does
            // nothing.
            if (m_posPrinter.Ativo())
                m_posPrinter.Imprimir(mImpressao->toPlainText());
        });
    });
    connect(btLimparImpressora, &QPushButton::clicked, mImpressao, &QPlainTextEdit::clear);
    connect(btLimparLog, &QPushButton::clicked, mLog, &QPlainTextEdit::clear);
    for (QLineEdit *e : {seValorInicialVenda, seTotalDesconto, seTotalAcrescimo})
        connect(e, &QLineEdit::textChanged, this, [this, e] { protegido([&] { valorDigitado(e); }); });
    // The shortcut catches Escape for the whole window, whichever child has the focus.
    // keyPressEvent() does the same for an Escape that arrives as a plain key.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, [this] {
        // click() would also work on a hidden button, so visibility is tested here. That keeps
        // Escape without effect on the settings page and while the button has no role.
        if (btOperacao->isVisible() && btOperacao->isEnabled())
            btOperacao->click();
    });
}

void TFormPrincipal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        if (btOperacao->isVisible() && btOperacao->isEnabled())
            btOperacao->click();
        // Escape ends here even when the button is not available, so it is not passed on to the
        // parent class.
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormPrincipal::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_mostrado)
        return;
    // Set before the click, so that a further show event does not switch the page a second time.
    m_mostrado = true;
    // On the first show the console goes to the payment page by the same path as the operator,
    // errors included, and then minimizes itself.
    btMudaPagina->click();
    showMinimized();
}

void TFormPrincipal::closeEvent(QCloseEvent *event)
{
    // Closing only hides: the operation and the engine stay as they are.
    event->ignore();
    hide();
}

// Index 1 comes from the order in which the constructor adds the pages: settings first, operation
// second.
bool TFormPrincipal::paginaOperacao() const { return m_paginas->currentIndex() == 1; }

void TFormPrincipal::AdicionarLinhaLog(const QString &linha) { mLog->appendPlainText(linha); }

// For lines that support needs later: they go to the technical log as well as the screen, while
// AdicionarLinhaLog() alone leaves them in a box that the operator can clear.
void TFormPrincipal::tecnico(const QString &linha)
{
    AdicionarLinhaLog(linha);
    TechnicalLog::write(QStringLiteral("tef"), linha);
}

// Leaves a banner with the class name between blank lines. It shows no dialog and does not throw,
// so a caller goes on after it.
void TFormPrincipal::TratarException(const char *classe, const QString &mensagem)
{
    AdicionarLinhaLog(QString());
    AdicionarLinhaLog(QStringLiteral("***************") + QLatin1String(classe) + QStringLiteral("***************"));
    AdicionarLinhaLog(mensagem);
    AdicionarLinhaLog(QString());
}

// ---- pages ----------------------------------------------------------------

void TFormPrincipal::MudarPagina()
{
    if (paginaOperacao())
        IrParaConfiguracao();
    else
        IrParaOperacaoTEF();
}

void TFormPrincipal::IrParaOperacaoTEF()
{
    AdicionarLinhaLog(QStringLiteral("- IrParaOperacaoTEF"));
    AdicionarLinhaLog(QStringLiteral("- Ativar"));
    // Saves what the form holds before the devices are configured and activated.
    GravarConfiguracao();
    // The till can work without a printer: a failure here is logged, the payment page still opens,
    // and the print controls below are switched off.
    try {
        AtivarPosPrinter();
    } catch (const std::exception &e) {
        TratarException("EPosPrinter", QString::fromUtf8(e.what()));
    }
    // Not caught here. If the engine fails to start, the exception skips the page change and the
    // operator stays on the settings.
    AtivarTEF();
    m_paginas->setCurrentIndex(1);
    btMudaPagina->setText(QStringLiteral("Configuração"));
    const bool ativa = m_posPrinter.Ativo();
    btImprimir->setEnabled(ativa);
    cbEnviarImpressora->setEnabled(ativa);
    cbEnviarImpressora->setChecked(ativa);
    // Last, because the free state clears the sale and puts the focus in the value box just when
    // the payment page is the current one.
    SetStatusVenda(stsLivre);
}

// Shuts both devices down before the settings can be edited; the next IrParaOperacaoTEF()
// configures and activates them anew. The sale and its status are not touched.
void TFormPrincipal::IrParaConfiguracao()
{
    AdicionarLinhaLog(QStringLiteral("- IrParaConfiguracao"));
    AdicionarLinhaLog(QStringLiteral("- Desativar"));
    m_posPrinter.Desativar();
    m_tef.DesInicializar();
    m_paginas->setCurrentIndex(0);
    btMudaPagina->setText(QStringLiteral("Operação TEF"));
}

void TFormPrincipal::AtivarPosPrinter()
{
    AdicionarLinhaLog(QStringLiteral("- AtivarPosPrinter"));
    // Settings go in before activation, so a changed port or model takes effect with the next
    // activation.
    ConfigurarPosPrinter();
    m_posPrinter.Ativar();
}

void TFormPrincipal::AtivarTEF()
{
    AdicionarLinhaLog(QStringLiteral("- AtivarTEF"));
    ConfigurarTEF();
    m_tef.Inicializar();
}

// ---- state ----------------------------------------------------------------

void TFormPrincipal::SetTipoBotaoOperacao(TTipoBotaoOperacao tipo)
{
    // Nothing is redrawn when the role stays the same. m_tipoBotao is also what OperacaoClick()
    // goes by, so it must change here together with the caption.
    if (tipo == m_tipoBotao)
        return;
    m_tipoBotao = tipo;
    btOperacao->setVisible(tipo != bopNaoExibir);
    btOperacao->setText(QStringLiteral("ESC - ")
                        + (tipo == bopLiberarCaixa ? QStringLiteral("Liberar") : QStringLiteral("Cancelar")));
}

// Moves the sale to a new status and brings the window in line with it: groups, buttons, caption,
// role of the operation button, and then the saved sale. New statuses need a case in the switch as
// well as a look at each enabling rule above it.
void TFormPrincipal::SetStatusVenda(TStatusVenda status)
{
    // Repeating the current status does nothing at all: no redraw and no saving. Callers use this
    // to ask for stsEmPagamento without checking first, but changed data needs its own refresh.
    if (status == m_venda->Status)
        return;
    tecnico(QStringLiteral("- StatusOperacao: ") + nomeStatusVenda(status));
    lSituacao->setText(situacaoParaOperador(status));
    gbValores->setEnabled(status == stsLivre || status == stsIniciada);
    gbPagamentos->setEnabled(status == stsEmPagamento);
    btAdministrativo->setEnabled(status == stsLivre);
    btObterCPF->setEnabled(status == stsLivre);
    const bool saida = status == stsLivre || status == stsCancelada || status == stsFinalizada;
    pSaida->setEnabled(saida);
    // This button sits inside gbValores, which is also open in stsLivre; the extra rule keeps it
    // off until a value has started the sale.
    btEfetuarPagamentos->setEnabled(status == stsIniciada);
    lNumOperacao->setVisible(status != stsLivre);
    switch (status) {
    case stsLivre:
        lStatus->setText(QStringLiteral("CAIXA LIVRE"));
        SetTipoBotaoOperacao(bopNaoExibir);
        // Empties m_venda, so anything still needed from the finished sale has to be read before
        // this status is set.
        AtualizarCaixaLivreNaInterface();
        break;
    case stsIniciada:
        lStatus->setText(QStringLiteral("EM VENDA"));
        SetTipoBotaoOperacao(bopCancelarVenda);
        AtualizarVendaNaInterface();
        break;
    case stsEmPagamento:
        lStatus->setText(QStringLiteral("EM PAGAMENTO"));
        SetTipoBotaoOperacao(bopCancelarVenda);
        // Works because gbPagamentos was enabled above; a disabled widget does not take the focus.
        sgPagamentos->setFocus();
        break;
    case stsCancelada:
        lStatus->setText(QStringLiteral("CANCELADA"));
        SetTipoBotaoOperacao(bopLiberarCaixa);
        break;
    case stsAguardandoTEF:
        lStatus->setText(QStringLiteral("TRANSACAO TEF"));
        SetTipoBotaoOperacao(bopCancelarEsperaTEF);
        break;
    case stsOperacaoTEF:
        lStatus->setText(QStringLiteral("OPERAÇÃO TEF"));
        // No cancel role in this status. Administrativo() therefore has to leave it on every path,
        // or the operator would have no button to go on with.
        SetTipoBotaoOperacao(bopNaoExibir);
        AtualizarVendaNaInterface();
        break;
    case stsFinalizada:
        lStatus->setText(QStringLiteral("FINALIZADA"));
        SetTipoBotaoOperacao(bopLiberarCaixa);
        break;
    }
    // Assigned after the switch, so the free state holds whatever m_venda->Clear() did to the
    // field. Code called from the switch still sees the old status.
    m_venda->Status = status;
    // The free state is not saved: the sale has just been emptied, and IniciarOperacao() reads the
    // last number back with Ler().
    if (status != stsLivre)
        m_venda->Gravar();
}

// Throws away the preview, the messages and the data of the last sale. The sale is cleared before
// the redraw, so the boxes and the grid come out empty.
void TFormPrincipal::AtualizarCaixaLivreNaInterface()
{
    tecnico(QStringLiteral("- AtualizarCaixaLivreNaInterface"));
    MensagemTEF(QString(), QString()); // clears both panels
    mImpressao->clear();
    m_venda->Clear();
    AtualizarVendaNaInterface();
    m_cancelarEspera = false;
    if (paginaOperacao())
        seValorInicialVenda->setFocus();
}

void TFormPrincipal::AtualizarVendaNaInterface()
{
    // Padded to six digits, so operation 42 shows as 000042.
    lNumOperacao->setText(QStringLiteral("%1").arg(m_venda->NumOperacao, 6, 10, QLatin1Char('0')));
    // While the flag is set, valorDigitado() ignores the change, so a redraw is not taken for
    // typing. The former value is put back instead of false, which keeps an outer redraw
    // protected.
    const bool antes = m_atualizando;
    m_atualizando = true;
    seValorInicialVenda->setText(formatoBr(m_venda->ValorInicial));
    m_atualizando = antes;
    AtualizarPagamentosVendaNaInterface();
}

// Rebuilds the grid from the sale, then the totals. It also updates the sale: the confirmation
// state of each card payment is taken from the engine's answers.
void TFormPrincipal::AtualizarPagamentosVendaNaInterface()
{
    sgPagamentos->setRowCount(0);
    TRespostasTEF &respostas = m_tef.RespostasTEF();
    for (int i = 0; i < m_venda->Pagamentos.Count(); ++i) {
        TPagamento &p = *m_venda->Pagamentos.Objects(i);
        // Payments without an NSU never went through the engine and keep the state they were added
        // with. If the engine no longer holds the answer, the last known state stays.
        if (!p.Cancelada && !p.NSU.isEmpty()) {
            const int r = respostas.AcharTransacao(p.Rede, p.NSU);
            if (r >= 0)
                p.Confirmada = respostas.Items(r).CNFEnviado;
        }
        // Cancelled wins over confirmed, so a payment that was both is shown as cancelled.
        const QString status = p.Cancelada    ? QStringLiteral("Cancelada")
                               : p.Confirmada ? QStringLiteral("Confirmada")
                                              : QStringLiteral("Pendente");
        const QStringList celulas{QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')),
                                  TextoFormaPagamento(p.TipoPagamento), formatoBr(p.ValorPago), p.NSU, p.Rede, status,
                                  p.RedeCNPJ};
        sgPagamentos->insertRow(i);
        for (int c = 0; c < celulas.size(); ++c)
            sgPagamentos->setItem(i, c, new QTableWidgetItem(celulas[c]));
    }
    AtualizarTotaisVendaNaInterface();
    // Told after the totals have been written. This happens on every refresh, also when the sale
    // is cleared, so the receiver has to cope with an empty list.
    if (m_destino)
        m_destino->pagamentosMudaram(*m_venda);
}

void TFormPrincipal::AtualizarTotaisVendaNaInterface()
{
    const bool antes = m_atualizando;
    m_atualizando = true;
    seTotalDesconto->setText(formatoBr(m_venda->TotalDesconto));
    seTotalAcrescimo->setText(formatoBr(m_venda->TotalAcrescimo));
    m_atualizando = antes;
    // These three boxes are not connected to valorDigitado(), so they need no guard.
    edTotalVenda->setText(formatoBr(m_venda->TotalVenda()));
    edTotalPago->setText(formatoBr(m_venda->TotalPago()));
    // A negative Troco() is shown as 0,00; IncluirPagamento() uses its absolute value as the
    // amount to suggest.
    edTroco->setText(formatoBr(qMax<Dinheiro>(0, m_venda->Troco())));
}

// Starts a sale under the next number. The last one is read from the saved sale and kept aside,
// because Clear() empties the sale in between: with 41 saved, the new sale gets 42. The engine's
// old answers go too, so that no payment of this sale is matched with, or printed from, an earlier
// one.
void TFormPrincipal::IniciarOperacao()
{
    m_venda->Ler();
    const int numero = m_venda->NumOperacao;
    m_venda->Clear();
    m_venda->NumOperacao = numero + 1;
    m_venda->DHInicio = QDateTime::currentDateTime();
    m_tef.LimparRespostasTEF();
    m_cancelarEspera = false;
}

// Takes over an amount typed in one of the three open boxes. It runs on each text change, so it
// may be called several times for one key.
void TFormPrincipal::valorDigitado(QLineEdit *campo)
{
    const QString texto = campo->text();
    // The text counts once it equals its own formatted reading. Until then CampoValor is still
    // rewriting it, and another change will follow.
    if (m_atualizando || texto != formatoBr(centavosDigitados(texto)))
        return; // the box is still being rewritten
    const double valor = centavosDigitados(texto);
    if (campo == seValorInicialVenda) {
        // The first value other than zero on a free till opens the sale. The order is fixed:
        // IniciarOperacao() clears the sale, so the value comes after it, and SetStatusVenda()
        // writes the value to the box and saves it, so it comes last.
        if (m_venda->Status == stsLivre && valor != 0) {
            IniciarOperacao();
            m_venda->ValorInicial = paraDinheiro(valor);
            SetStatusVenda(stsIniciada);
        } else {
            m_venda->ValorInicial = paraDinheiro(valor);
            AtualizarTotaisVendaNaInterface();
        }
    } else if (campo == seTotalDesconto) {
        const double inicial = centavosDigitados(seValorInicialVenda->text());
        // The discount cannot exceed the initial value: with 50,00 there, 80,00 is rewritten as
        // 50,00. The nested call stores it and stops, because 50 is not greater than 50.
        if (valor > inicial) {
            campo->setText(formatoBr(inicial)); // comes back here with the limit
            return;
        }
        m_venda->TotalDesconto = paraDinheiro(valor);
        AtualizarTotaisVendaNaInterface();
    } else {
        m_venda->TotalAcrescimo = paraDinheiro(valor);
        AtualizarTotaisVendaNaInterface();
    }
}

// ---- payments ---------------------------------------------------------------

void TFormPrincipal::EfetuarPagamentos()
{
    // Opens the payment group before the first dialog, so a cancelled dialog leaves the operator
    // where payments can still be added.
    SetStatusVenda(stsEmPagamento);
    IncluirPagamento();
}

void TFormPrincipal::IncluirPagamento()
{
    // Asks for one payment after another until the sale is exactly paid or the operator closes the
    // dialog. An error in a payment leaves the loop as an exception.
    for (;;) {
        // A suggestion is used once; after that the dialog starts with "03", which is credit in
        // the table of AdicionarPagamento().
        QString codigo = std::exchange(m_pagamentoSugerido, QStringLiteral("03"));
        // What is still missing is offered as the amount: with 100,00 to pay and 60,00 paid, the
        // next dialog opens with 40,00.
        QString valor = formatoBr(qAbs(m_venda->Troco()));
        if (!tefDialogos().incluirPagamento(this, codigo, valor))
            return;
        AdicionarPagamento(codigo, centavosDigitados(valor));
        // The sale is compared as the boxes show it, in formatted text. By now
        // AdicionarPagamento() has run FinalizarVenda(), and both of its endings, finished or
        // cancelled, give the button the release role, so this click frees the till for the next
        // sale.
        if (edTotalVenda->text() == edTotalPago->text()) {
            btOperacao->click();
            showMinimized();
            return;
        }
    }
}

// Adds one payment to the sale, through the engine when the code is in the table. A refused
// payment adds nothing, and an approved one is corrected by the saque and discount in the answer.
// When the payments cover the total, the sale is finished from here.
void TFormPrincipal::AdicionarPagamento(const QString &codigo, double valor)
{
    struct Cartao {
        const char *codigo;
        TTEFModalidadePagamento modalidade;
        int cartoes;
    };
    // Codes that are not listed are taken as paid outside the engine and are accepted without any
    // call. Adding a code here sends it to the engine.
    static const Cartao cartoes[] = {{"02", tefmpCheque, teftcNaoDefinido}, {"03", tefmpCartao, teftcCredito},
                                     {"04", tefmpCartao, teftcDebito}, {"05", tefmpCarteiraVirtual, teftcNaoDefinido}};
    const Cartao *cartao = nullptr;
    for (const Cartao &c : cartoes)
        if (codigo == QLatin1String(c.codigo))
            cartao = &c;

    bool aprovado = true;
    if (cartao) {
        try {
            const bool ok = m_tef.EfetuarPagamento(QString::number(m_venda->NumOperacao), valor, cartao->modalidade,
                                                   cartao->cartoes, tefmfNaoDefinido, 0);
            const TTEFResposta &r = m_tef.UltimaRespostaTEF();
            // The call, the answer and the approval all have to succeed; an answer that arrived
            // but was declined is not a payment.
            aprovado = ok && r.Sucesso && r.TransacaoAprovada;
        } catch (...) {
            // Goes back to payment entry before the error travels on, so another payment can be
            // tried.
            SetStatusVenda(stsEmPagamento);
            throw;
        }
    }
    SetStatusVenda(stsEmPagamento);
    if (aprovado) {
        TPagamento *p = m_venda->Pagamentos.New();
        p->TipoPagamento = codigo;
        p->ValorPago = paraDinheiro(valor);
        if (cartao) {
            const TTEFResposta &r = m_tef.UltimaRespostaTEF();
            p->NSU = r.NSU;
            p->Rede = r.Rede;
            p->RedeCNPJ = r.NFCeSAT.CNPJCredenciadora;
            // The difference between what the engine charged and what was asked for, rounded to
            // cents so that floating point remains do not pass for a surcharge or a shortfall.
            const double d = arredonda2(r.ValorTotal - valor);
            // Cash handed out raises the amount paid: 100,00 asked with a saque of 30,00 is
            // recorded as 130,00. The difference of 30,00 is then not counted as a surcharge as
            // well.
            p->Saque = r.Saque;
            if (p->Saque > 0)
                p->ValorPago += paraDinheiro(p->Saque);
            else if (d > 0)
                m_venda->TotalAcrescimo += paraDinheiro(d);
            // A discount lowers the payment and is added to the sale's discount: 100,00 asked with
            // 10,00 off is recorded as 90,00 paid. Without a discount, a lower charge such as
            // 80,00 is recorded as 80,00, and the other 20,00 stays to be paid.
            p->Desconto = r.Desconto;
            if (p->Desconto > 0) {
                p->ValorPago -= paraDinheiro(p->Desconto);
                m_venda->TotalDesconto += paraDinheiro(p->Desconto);
            } else if (d < 0) {
                p->ValorPago += paraDinheiro(d);
            }
        } else {
            // Nothing has to be confirmed with the engine, so the payment counts as confirmed at
            // once.
            p->Confirmada = true;
        }
    }
    AtualizarPagamentosVendaNaInterface();
    if (m_venda->TotalVenda() <= m_venda->TotalPago())
        FinalizarVenda();
}

// Closes a paid sale: fiscal step, receipt lines, status, confirmation, card receipts. Errors do
// not leave it; they are logged and the whole operation is cancelled, so the caller finds the sale
// either finished or cancelled. Only an error from CancelarVenda() itself goes further.
void TFormPrincipal::FinalizarVenda()
{
    try {
        // Plays through a failing fiscal document while the box is ticked. Trying again tests the
        // box once more, ignoring unticks it and goes on, and refusing both throws, which leads to
        // the cancellation below.
        while (cbSimularErroNoDoctoFiscal->isChecked()) {
            if (dialogs().confirm(QStringLiteral("Falha no Documento Fiscal\r\nTentar Novamente ?")))
                continue;
            if (dialogs().confirm(QStringLiteral("Ignorar a falha e continuar ?"))) {
                cbSimularErroNoDoctoFiscal->setChecked(false);
                break;
            }
            throw TefError(QStringLiteral("Erro no Documento Fiscal"));
        }
        for (const QString &linha : comprovanteOperacao(*m_venda, m_posPrinter.ColunasFonteNormal))
            AdicionarLinhaImpressao(linha);
        SetStatusVenda(stsFinalizada);
        // With the box ticked no question is asked and nothing is confirmed here. Otherwise the
        // operator decides, and a "no" closes the pending transactions with tefstsErroDiverso.
        if (!cbConfirmarAutomaticamente->isChecked()) {
            const bool sim = dialogs().confirm(QStringLiteral("Confirma a Transação ?"));
            m_tef.FinalizarTransacoesPendentes(sim ? tefstsSucessoManual : tefstsErroDiverso);
            // Reads the confirmation state again, since the line above may have changed it.
            AtualizarPagamentosVendaNaInterface();
        }
        ImprimirTodosComprovantes();
    } catch (const TefError &e) {
        TratarException(e.classe(), e.mensagem());
        CancelarVenda();
    } catch (const std::exception &e) {
        TratarException("Exception", QString::fromUtf8(e.what()));
        CancelarVenda();
    }
}

// The engine comes first: if undoing the transactions throws, the status does not become cancelled
// and the operator can try again.
void TFormPrincipal::CancelarVenda()
{
    AdicionarLinhaLog(QStringLiteral("- CancelarVenda"));
    m_tef.CancelarOuEstornarTransacoesDiretorioTrabalho();
    AtualizarPagamentosVendaNaInterface();
    SetStatusVenda(stsCancelada);
}

// Cancels one payment of the open sale; indice counts from zero, as the grid rows do. The payment
// stays in the list marked as cancelled, so row and index of the others do not move.
void TFormPrincipal::ExcluirPagamento(int indice)
{
    if (indice < 0 || indice >= m_venda->Pagamentos.Count())
        throw TefError(QStringLiteral("Indice de pagamento [%1] inválido").arg(indice));
    TPagamento &p = *m_venda->Pagamentos.Objects(indice);
    if (p.Cancelada)
        throw TefError(QStringLiteral("Pagamento [%1] já foi Cancelado").arg(indice));
    TRespostasTEF &respostas = m_tef.RespostasTEF();
    // -1 stands both for a payment without an NSU and for one the engine does not know; the
    // branches below tell them apart.
    const int r = p.NSU.isEmpty() ? -1 : respostas.AcharTransacao(p.Rede, p.NSU);
    if (r >= 0) {
        // A copy, so the fields passed to FinalizarTransacao() do not depend on the engine's list
        // while it works on it.
        const TTEFResposta resposta = respostas.Items(r);
        // A confirmed transaction cannot be undone on its own here; the operator has to cancel the
        // whole operation.
        if (resposta.CNFEnviado)
            throw TefError(QStringLiteral("Pagamento TEF [%1] já foi Confirmado.\r\nPara cancelar o mesmo, cancele Toda a Operação")
                               .arg(resposta.NSU));
        m_tef.FinalizarTransacao(resposta.Rede, resposta.NSU, tefstsErroDiverso, resposta.Finalizacao);
    } else if (!p.NSU.isEmpty()) {
        // The payment has an NSU but no answer to undo it with, so it stays in the sale instead of
        // being marked as cancelled while the transaction stands.
        throw TefError(QStringLiteral("Transação TEF [%1] não foi Localizada.").arg(p.NSU));
    }
    p.Cancelada = true;
    AtualizarPagamentosVendaNaInterface();
}

// One button serves several purposes, and its role, set by SetStatusVenda() through
// SetTipoBotaoOperacao(), decides what happens. IncluirPagamento() and the Escape key press it
// from code, so they follow the same role.
void TFormPrincipal::OperacaoClick()
{
    AdicionarLinhaLog(QStringLiteral("- btOperacaoClick"));
    switch (m_tipoBotao) {
    case bopCancelarVenda:
        CancelarVenda();
        break;
    case bopLiberarCaixa:
        SetStatusVenda(stsLivre);
        m_tef.LimparRespostasTEF();
        break;
    case bopCancelarEsperaTEF:
        AdicionarLinhaLog(QStringLiteral("  Operação Cancelada Pelo Operador"));
        // Raises a flag and nothing more: the status does not change here. The flag is lowered
        // when a sale starts and when the till is freed.
        m_cancelarEspera = true;
        break;
    case bopNaoExibir:
        break;
    }
}

// ---- other actions ------------------------------------------------------------

void TFormPrincipal::Administrativo()
{
    AdicionarLinhaLog(QStringLiteral("- btAdministrativoClick"));
    // An administrative operation takes a number of its own, like a sale.
    IniciarOperacao();
    SetStatusVenda(stsOperacaoTEF);
    try {
        m_tef.EfetuarAdministrativa(tefopAdministrativo);
    } catch (...) {
        // Success and failure both end in stsFinalizada, whose release button brings the operator
        // back; the error itself goes on to the log.
        SetStatusVenda(stsFinalizada);
        throw;
    }
    SetStatusVenda(stsFinalizada);
}

void TFormPrincipal::ObterCPF()
{
    const QString cpf = m_tef.ObterDadoPinPad(dpCPF, 30000);
    // An empty answer is the sign that the reading failed or was given up.
    if (cpf.isEmpty())
        dialogs().message(QStringLiteral("Falha ao Obter CPF no PinPad"));
    else
        dialogs().message(QStringLiteral("CPF digitado: ") + cpf);
}

void TFormPrincipal::MsgPinPad()
{
    m_tef.ExibirMensagemPinPad(QStringLiteral("TRAVEK|")
                               + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM hh:mm:ss")));
}

// Saves the form, starts the engine with it and runs a communication test. Unlike most actions it
// reports errors in a dialog, because the operator asked for the result. The engine stays
// initialized afterwards.
void TFormPrincipal::TestarTEF()
{
    const QString modelo = cbxGP->currentText();
    try {
        GravarConfiguracao();
        AdicionarLinhaLog(QStringLiteral("- btTestarTEFClick: ") + modelo);
        try {
            AtivarTEF();
            if (m_tef.EfetuarAdministrativa(tefopTesteComunicacao))
                dialogs().information(QStringLiteral("TEF %1 ATIVO").arg(modelo));
            else if (!m_tef.UltimaRespostaTEF().TextoEspecialOperador.isEmpty())
                dialogs().error(m_tef.UltimaRespostaTEF().TextoEspecialOperador);
        } catch (...) {
            // The test may have moved the status, so it returns to free on both paths, which also
            // clears the sale.
            SetStatusVenda(stsLivre);
            throw;
        }
        SetStatusVenda(stsLivre);
    } catch (const std::exception &e) {
        dialogs().error(QStringLiteral("Falha ao ativar TEF %1\r\n").arg(modelo) + QString::fromUtf8(e.what()));
    }
}

void TFormPrincipal::TestarPosPrinter()
{
    AdicionarLinhaLog(QStringLiteral("- btTestarPosPrinterClick"));
    try {
        AtivarPosPrinter();
        // Eighty characters with a mark at each ten. left() cuts it to the width of the font, so
        // with 48 columns a full printed line ends eight characters after the 4; wider settings
        // still print 80.
        const QString regua = QStringLiteral("....+....1....+....2....+....3....+....4....+....5....+....6....+....7....+....8");
        const int normal = m_posPrinter.ColunasFonteNormal, expandida = m_posPrinter.ColunasFonteExpandida(),
                  condensada = m_posPrinter.ColunasFonteCondensada();
        const QStringList linhas{
            QStringLiteral("</zera>"), QStringLiteral("</linha_dupla>"),
            QStringLiteral("FONTE NORMAL: %1 Colunas").arg(normal), regua.left(normal),
            QStringLiteral("<e>EXPANDIDO: %1 Colunas").arg(expandida), regua.left(expandida),
            QStringLiteral("</e><c>CONDENSADO: %1 Colunas").arg(condensada), regua.left(condensada),
            QStringLiteral("</c><n>FONTE NEGRITO</N>"), QStringLiteral("<in>FONTE INVERTIDA</in>"),
            QStringLiteral("<S>FONTE SUBLINHADA</s>"), QStringLiteral("<i>FONTE ITALICO</i>"),
            QStringLiteral("FONTE NORMAL"), QString(), QStringLiteral("TESTE DE ACENTOS. ÁÉÍÓÚáéíóú"), QString(),
            QStringLiteral("</corte_total>")};
        for (const QString &l : linhas)
            AdicionarLinhaImpressao(l);
        cbEnviarImpressora->setChecked(true);
    } catch (const std::exception &e) {
        dialogs().error(QStringLiteral("Falha ao ativar a Impressora\r\n") + QString::fromUtf8(e.what()));
    }
}

void TFormPrincipal::ConfigurarSerial()
{
    AdicionarLinhaLog(QStringLiteral("- btSerialClick"));
    QString porta = cbxPorta->currentText();
    // The dialog works on copies, so closing it without accepting leaves port and device as they
    // were.
    DispositivoSerial device = m_posPrinter.Device;
    if (tefDialogos().configurarSerial(this, porta, device)) {
        cbxPorta->setCurrentText(porta);
        m_posPrinter.Device = device;
    }
}

// Refreshes the port list without losing the chosen port: the text is put back even if the search
// did not find it, which the editable box allows.
void TFormPrincipal::ProcurarPortas()
{
    const QString atual = cbxPorta->currentText();
    cbxPorta->clear();
    cbxPorta->addItems(PortaImpressora::procurar());
    cbxPorta->setCurrentText(atual);
}

void TFormPrincipal::AbrirLog()
{
    const QString texto = edLog->text();
    // A plain name is looked for in the install folder; a text with a slash is used as it stands.
    const QString arquivo = texto.contains(QLatin1Char('/')) ? texto : InstallFolder::file(texto);
    QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo));
}

// ---- output -------------------------------------------------------------------

void TFormPrincipal::AdicionarLinhaImpressao(const QString &linha)
{
    // The preview gets each line, with or without a printer; the device gets it just while it is
    // active.
    mImpressao->appendPlainText(linha);
    if (m_posPrinter.Ativo())
        m_posPrinter.Imprimir(linha);
}

// Sends the text as one block with its control tags, so that resetting, feeding and cutting belong
// to the same print call.
void TFormPrincipal::ImprimirRelatorio(const QString &texto)
{
    AdicionarLinhaImpressao(QStringLiteral("</zera>") + texto + QStringLiteral("</lf></corte_total>"));
}

// Prints the second copy whenever there is one, then the first, which is the customer's and
// depends on the setting. The early return keeps the operator from being asked about a copy that
// does not exist.
void TFormPrincipal::ImprimirComprovantes(const TTEFResposta &r)
{
    if (!r.ImagemComprovante2aVia.isEmpty())
        ImprimirRelatorio(r.ImagemComprovante2aVia.join(QLatin1Char('\n')));
    if (r.ImagemComprovante1aVia.isEmpty())
        return;
    bool cliente = false;
    switch (cbxImpressaoViaCliente->currentIndex()) {
    case 0:
        cliente = true;
        break;
    case 1:
        cliente = dialogs().confirm(QStringLiteral("Impressão de TEF\r\nImprimir Via do Cliente ?"));
        break;
    // Covers "Não Imprimir" and also a box with nothing selected.
    default:
        break;
    }
    if (cliente)
        ImprimirRelatorio(r.ImagemComprovante1aVia.join(QLatin1Char('\n')));
}

// Goes through all the answers the engine holds. They belong to the current sale because
// IniciarOperacao() empties the list.
void TFormPrincipal::ImprimirTodosComprovantes()
{
    for (int i = 0; i < m_tef.RespostasTEF().Count(); ++i)
        ImprimirComprovantes(m_tef.RespostasTEF().Items(i));
}

// Changes the two message panels. A missing value leaves its panel as it is, while an empty text
// clears and hides it, so the operator's message can change without touching the customer's.
void TFormPrincipal::MensagemTEF(const std::optional<QString> &operador, const std::optional<QString> &cliente)
{
    if (operador)
        pMensagemOperador->setText(*operador);
    if (cliente)
        pMensagemCliente->setText(*cliente);
    pMensagemOperador->setVisible(!pMensagemOperador->text().trimmed().isEmpty());
    pMensagemCliente->setVisible(!pMensagemCliente->text().trimmed().isEmpty());
    // isVisibleTo() ignores that the container itself is hidden. With isVisible() both labels
    // would count as hidden then, and the container would never come back.
    pMensagem->setVisible(pMensagemOperador->isVisibleTo(pMensagem) || pMensagemCliente->isVisibleTo(pMensagem));
    // Lets the message be painted while the caller keeps the event loop busy. Clicks and keys are
    // handled here too, so the status may have changed when this returns.
    QCoreApplication::processEvents();
}

} // namespace tkavlo::tef
