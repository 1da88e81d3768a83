/*
 * Builds the till's main window and opens the working windows inside or above it. A command stores
 * one or two window names; triggering it picks a name by the company's layout and passes it to
 * CriaForm, which reuses an open window or calls the registered factory. The company record, user
 * and till number sit in m_sessao, which the working windows read through sessao(). Construction
 * runs in a fixed order: actions, then the menus that list them, then the status bar, then the
 * company record whose refresh writes into that bar.
 */
#include "Principal.h"
#include "AdminAuthorization.h"
#include "Brand.h"
#include "ui/Dialogs.h"
#include "MdiBackground.h"
#include "ui/ProcessValues.h"

#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/DbError.h"
#include "data/Funcoes.h"

#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace tkavlo {

// Set by runTill once the constructor has returned, so it is still null while the window is being
// built. It turns null again when the window is destroyed.
QPointer<TfrmPrincipal> frmPrincipal;

namespace {
const char *const kNaoCriado = "O formulário não foi criado. Por favor contate o desenvolvedor";
// Marks the windows CriaForm made, so that findForm can tell them from other top-level widgets
// such as message boxes.
const char *const kFormProperty = "tkavloForm";
} // namespace

TfrmPrincipal::TfrmPrincipal(QSqlDatabase db, const sql::Row &usuario, QWidget *parent)
    : QMainWindow(parent)
{
    // The parameter is empty after the move; code below must use m_sessao.db.
    m_sessao.db = std::move(db);
    m_sessao.usuario = usuario;
    setObjectName(QStringLiteral("frmPrincipal"));
    setWindowTitle(QStringLiteral("TRAVEK - Módulo KAVLO"));

    m_mdi = new MdiBackground(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    // A small window opened over a maximised one (the payment window over the sale screen)
    // leaves it maximised behind instead of shrinking it to its normal size.
    m_mdi->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    setCentralWidget(m_mdi);

    // Commands with an empty text get no menu entry or button. They are reached by object name
    // through runCommand, so renaming one breaks its callers without a compile error.
    QStyle *st = style();
    actCadOrcamentos = comando(QStringLiteral("actCadOrcamentos"), QStringLiteral("Orçamentos"),
                               QStringLiteral("frmCadOrcamentos"));
    actCadOrcamentos->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    actPedidos = comando(QStringLiteral("actPedidos"), QStringLiteral("Pedidos"), QStringLiteral("frmCadPedidos"));
    actPedidos->setIcon(st->standardIcon(QStyle::SP_FileDialogListView));
    actNFCe = comando(QStringLiteral("actNFCe"), QStringLiteral("&NFC-e"), QStringLiteral("frmCadNFCe"),
                      QStringLiteral("frmCadNFCe2"));
    actNFCe->setIconText(QStringLiteral("NFC-e"));
    actNFCe->setIcon(st->standardIcon(QStyle::SP_FileIcon));
    actHistoricoVendas = comando(QStringLiteral("actHistoricoVendas"), QStringLiteral("Histórico de Vendas"),
                                 QStringLiteral("frmHistoricoVendas"));
    actHistoricoVendas->setIcon(st->standardIcon(QStyle::SP_FileDialogContentsView));
    actTEF = comando(QStringLiteral("actTEF"), QStringLiteral("&TEF"), QStringLiteral("FormPrincipal"));
    actFinalizaVenda = comando(QStringLiteral("actFinalizaVenda"), QString(), QStringLiteral("frmCadNfeFinaliza"),
                               QStringLiteral("frmCadNfeFinaliza2"));
    actPesquisaProdutos = comando(QStringLiteral("actPesquisaProdutos"), QString(), QStringLiteral("frmConsultaDePrecos"));
    actProdutoSemCodigo = comando(QStringLiteral("actProdutoSemCodigo"), QString(), QStringLiteral("frmPesquisaProdutos"));
    actPesquisaEmpresas = comando(QStringLiteral("actPesquisaEmpresas"), QString(), QStringLiteral("frmPesquisaEmpresas"));
    actPesquisaFormasDePagamento = comando(QStringLiteral("actPesquisaFormasDePagamento"), QString(),
                                           QStringLiteral("frmPesquisaFormasDePagamento"));
    actSelecionaPagamento = comando(QStringLiteral("actSelecionaPagamento"), QString(),
                                    QStringLiteral("frmNfceSelecionaPagamento"));
    actConsultaNFCe = comando(QStringLiteral("actConsultaNFCe"), QStringLiteral("Consulta NFC-e"),
                              QStringLiteral("frmConsultaNFCe"));
    actFinalizaPedido = comando(QStringLiteral("actFinalizaPedido"), QString(), QStringLiteral("frmCadNfeFinalizaPedido"));
    actFinalizaOrcamento = comando(QStringLiteral("actFinalizaOrcamento"), QString(),
                                   QStringLiteral("frmCadFinalizaOrcamento"));

    // Made without comando(), like actSair, because neither opens a working window.
    // atualizaComandos therefore leaves the visibility of both alone.
    actAtualizaGerenciador = new QAction(QStringLiteral("Atualiza Gerenciador"), this);
    actAtualizaGerenciador->setObjectName(QStringLiteral("actAtualizaGerenciador"));
    actAtualizaGerenciador->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    connect(actAtualizaGerenciador, &QAction::triggered, this, &TfrmPrincipal::atualizaGerenciador);
    actSair = new QAction(QStringLiteral("&Sair"), this);
    actSair->setObjectName(QStringLiteral("actSair"));
    actSair->setToolTip(QStringLiteral("Encerrar Sistema"));
    actSair->setStatusTip(QStringLiteral("Encerrar Sistema"));
    actSair->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    // Leads to close() rather than quit(), so that closeEvent can still ask about a sale in
    // progress.
    connect(actSair, &QAction::triggered, this, &QWidget::close);

    chkProg = new QCheckBox(this);
    chkProg->setObjectName(QStringLiteral("chkProg"));
    chkProg->setChecked(false);
    chkProg->setFocusPolicy(Qt::NoFocus);
    chkProg->setToolTip(QStringLiteral("Marcado: pesquisas, pedidos, orçamentos e a segunda tela de venda abrem como "
                                       "janelas comuns, com borda, em vez de ocupar a tela toda"));

    // Both must come before atualizaGerenciador: it ends in mostraStatus, which writes to the
    // status panels. The menus in turn need the actions created above.
    criaMenus();
    criaBarraDeStatus();

    // Creation: company record, till settings, logged-in user.
    atualizaGerenciador();
    leConfiguracoesLocais();
    FUsuario = usuario.value(QStringLiteral("NOME")).toString();
    FCodUsuario = usuario.value(QStringLiteral("COD_USUARIO")).toInt();
    // Disabling survives later calls of atualizaComandos, which changes visibility and not the
    // enabled state.
    if (usuario.value(QStringLiteral("RELATORIOS_NFCE")).toInt() != 0)
        actHistoricoVendas->setEnabled(false);
    atualizaComandos();
    mostraStatus();
}

TfrmPrincipal::~TfrmPrincipal() = default;

// Creates the action, records it for atualizaComandos and connects it to CriaForm. An empty
// `second` means the command has one window whatever the layout.
QAction *TfrmPrincipal::comando(const QString &objectName, const QString &text, const QString &first,
                                const QString &second)
{
    auto *a = new QAction(text, this);
    a->setObjectName(objectName);
    m_comandos.append({a, first, second});
    // The names are captured by value, but the choice between them is made at each trigger. A
    // company record re-read in the meantime thus takes effect without reconnecting anything.
    connect(a, &QAction::triggered, this, [this, first, second] {
        QWidget *w = CriaForm(second.isEmpty() ? first : nomePorLayout(first, second));
        // The operator asked to see it: a window of its own that keeps itself minimised (the
        // card console does, for the finalisation's sake) is brought into view, since a till
        // may have no task bar to restore it from.
        if (w && w->isWindow() && w->isMinimized()) {
            w->showNormal();
            w->raise();
            w->activateWindow();
        }
    });
    addAction(a); // shortcuts and programmatic triggers work without a visible entry
    return a;
}

QString TfrmPrincipal::nomePorLayout(const QString &first, const QString &second) const
{
    // With TIPO_CUPOM 3, actNFCe opens frmCadNFCe2; with 1, or a value that is no number and so
    // converts to 0, it opens frmCadNFCe.
    return campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt() == 3 ? second : first;
}

void TfrmPrincipal::criaMenus()
{
    mnuArquivo = menuBar()->addMenu(QStringLiteral("Arquivo"));
    mnuArquivo->setObjectName(QStringLiteral("mnuArquivo"));
    mnuArquivo->addAction(actAtualizaGerenciador);
    mnuArquivo->addSeparator();
    mnuArquivo->addAction(actSair);
    mnuDiversos = menuBar()->addMenu(QStringLiteral("Diversos"));
    mnuDiversos->setObjectName(QStringLiteral("mnuDiversos"));
    mnuDiversos->addAction(actCadOrcamentos);
    mnuDiversos->addAction(actPedidos);
    mnuDiversos->addAction(actNFCe);
    mnuDiversos->addAction(actHistoricoVendas);
    mnuDiversos->addAction(actConsultaNFCe);
    mnuDiversos->addAction(actTEF);
    mnuSobre = menuBar()->addMenu(QStringLiteral("&Sobre"));
    mnuSobre->setObjectName(QStringLiteral("mnuSobre"));
    // An empty menu looks broken: it names the program, its version and where to get help.
    auto *actSobre = mnuSobre->addAction(QStringLiteral("Sobre o TRAVEK - Módulo NFC-e"));
    actSobre->setObjectName(QStringLiteral("actSobre"));
    connect(actSobre, &QAction::triggered, this, [] {
        dialogs().information(QStringLiteral("TRAVEK - Módulo NFC-e\n%1\n\n%2").arg(versaoPrograma(), linhaContato()),
                              QStringLiteral("TRAVEK - Sobre"));
    });
    // The menu bar's own "&Sair" entry, as text.
    auto *sairMenu = menuBar()->addAction(QStringLiteral("&Sair"));
    sairMenu->setObjectName(QStringLiteral("mnuSair"));
    connect(sairMenu, &QAction::triggered, this, &QWidget::close);

    // Stays empty here; atualizaComandos fills it once it is known which windows are registered.
    tlbPrincipal = addToolBar(QStringLiteral("Principal"));
    tlbPrincipal->setObjectName(QStringLiteral("tlbPrincipal"));
    tlbPrincipal->setMovable(false);
    tlbPrincipal->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tlbPrincipal->setIconSize(QSize(32, 32));
}

void TfrmPrincipal::atualizaComandos()
{
    // One registered name out of the two is enough to show a command.
    for (const Comando &c : std::as_const(m_comandos))
        c.action->setVisible(FormRegistry::contains(c.first)
                             || (!c.second.isEmpty() && FormRegistry::contains(c.second)));
    // Has to follow the loop above, as it reads the visibility just set. The menu is hidden when
    // none of its entries is visible.
    bool diversos = false;
    for (QAction *a : mnuDiversos->actions())
        diversos = diversos || a->isVisible();
    mnuDiversos->menuAction()->setVisible(diversos);

    // Tool bar, left to right, with a separator between buttons; commands whose
    // windows are not part of this build are left out.
    tlbPrincipal->clear();
    // A separator goes before each visible button but the first, so hidden commands leave no
    // doubled lines: with just actPedidos and actSair visible, the bar holds button, separator,
    // button.
    bool first = true;
    for (QAction *a : {actCadOrcamentos, actPedidos, actNFCe, actHistoricoVendas, actSair}) {
        if (!a->isVisible())
            continue;
        if (!first)
            tlbPrincipal->addSeparator();
        tlbPrincipal->addAction(a);
        first = false;
    }
    // An empty widget that takes up the free width and so pushes chkProg to the far end of the
    // bar.
    auto *spacer = new QWidget(tlbPrincipal);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlbPrincipal->addWidget(spacer);
    tlbPrincipal->addWidget(chkProg);
}

void TfrmPrincipal::criaBarraDeStatus()
{
    auto panel = [this](const QString &name, int width) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        // Grows when the text needs more room; narrower on a narrower screen.
        const QScreen *tela = QGuiApplication::primaryScreen();
        // Without a screen the reference width of 1366 is assumed, which leaves the panel widths
        // as given.
        const int larguraTela = tela ? tela->availableGeometry().width() : 1366;
        // Multiplies before dividing, since integer division first would give 0 on a narrower
        // screen. A 500 panel on a 1024 screen becomes 500 * 1024 / 1366 = 374; on a 1920 screen
        // qMin caps the factor and it stays 500.
        l->setMinimumWidth(width * qMin(larguraTela, 1366) / 1366);
        l->setContentsMargins(4, 0, 4, 0);
        statusBar()->addWidget(l);
        return l;
    };
    pnlContato = panel(QStringLiteral("pnlContato"), 350);
    pnlContato->setText(linhaContato());
    pnlData = panel(QStringLiteral("pnlData"), 150);
    pnlEmpresa = panel(QStringLiteral("pnlEmpresa"), 500);
    pnlLivre = panel(QStringLiteral("pnlLivre"), 100);
}

// Reads the till's settings from travek.ini. A bad till number does not stop the start: it is
// reported and the window goes on with caixaValido false.
void TfrmPrincipal::leConfiguracoesLocais()
{
    const IniFile ini(InstallFolder::settingsFile());
    const QString caixa = ini.readString(ini::Caixa, ini::CodCaixa);
    bool ok = false;
    // " 3 " is trimmed and gives 3; an empty or non-numeric text clears `ok`. The number is then
    // 0, so test caixaValido rather than the number to learn whether a till is configured.
    const int numero = caixa.trimmed().toInt(&ok);
    caixaValido = ok;
    cod_caixa = ok ? numero : 0;
    // The session carries its own copy for the code that gets just the Sessao; keep the two pairs
    // in step.
    m_sessao.caixaValido = ok;
    m_sessao.caixa = cod_caixa;
    terminalTEF = ini.readString(ini::Tef, ini::Terminal);
    nome_da_impressora = ini.readString(ini::ParametrosLocal, ini::Impressora);
    versaoNFCE = ini.readString(ini::ParametrosLocal, ini::VersaoNfce);
    if (!ok)
        dialogs().error(QStringLiteral("'%1' não é um valor inteiro válido (travek.ini, [CAIXA] COD_CAIXA).").arg(caixa));
}

// Runs from the constructor, from the menu command and from showEvent. It ends in mostraStatus
// even after a database error, so the date on the status bar is refreshed too.
void TfrmPrincipal::atualizaGerenciador()
{
    try {
        const QList<sql::Row> rows = sql::select(
            m_sessao.db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {codigo_gerenciador.toInt()});
        // No matching row empties the record, whereas a failed query throws before the assignment
        // and keeps the previous one.
        m_sessao.gerenciador = rows.isEmpty() ? sql::Row() : rows.first();
    } catch (const DbError &e) {
        dialogs().error(e.message());
    }
    mostraStatus();
}

QString TfrmPrincipal::textoData(const QDate &date)
{
    static const char *const dias[] = {"Domingo", "Segunda - Feira", "Terça - Feira", "Quarta - Feira",
                                       "Quinta - Feira", "Sexta - Feira", "Sábado"};
    // Qt numbers the days from Monday = 1 to Sunday = 7, so the remainder moves Sunday to index 0
    // and leaves the others: 7 gives "Domingo", 3 gives "Quarta - Feira". The table must keep
    // starting on Sunday.
    return QString::fromUtf8(dias[date.dayOfWeek() % 7]) + QStringLiteral("  ")
         + date.toString(QStringLiteral("dd/MM/yyyy"));
}

void TfrmPrincipal::mostraStatus()
{
    pnlData->setText(textoData(QDate::currentDate()));
    // The minimum width can grow but not shrink, so the panels do not jump when a shorter weekday
    // follows a longer one.
    for (QLabel *inteiro : {pnlContato, pnlData})  // never cut
        inteiro->setMinimumWidth(qMax(inteiro->minimumWidth(), inteiro->sizeHint().width()));
    pnlEmpresa->setText(campoGerenciador(QStringLiteral("RAZAO_SOCIAL")).toString());
}

void TfrmPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for instance on restoring a minimised
    // window. Those skip the query; a show requested by the program re-reads the company record.
    if (!event->spontaneous())
        atualizaGerenciador();
}

// Ignoring the event keeps the window open; accepting it also leaves the event loop, which lets
// runTill go on to its cleanup.
void TfrmPrincipal::closeEvent(QCloseEvent *event)
{
    // A sale being entered would be left open: the cashier confirms first.
    for (const QWidget *w : findChildren<QWidget *>()) {
        // A working window announces an open sale through this dynamic property; where it is not
        // set, it reads as false. findChildren searches the whole tree below the frame, so windows
        // inside the MDI area are found.
        if (w->property("vendaEmAndamento").toBool()) {
            if (!dialogs().confirm(QStringLiteral("Há uma venda em andamento. Deseja sair do sistema mesmo assim?"))) {
                event->ignore();
                return;
            }
            // One question is enough, however many sales are open.
            break;
        }
    }
    event->accept();
    // Closing the frame ends the program, whatever working windows are open.
    QCoreApplication::quit();
}

bool TfrmPrincipal::programando() const { return chkProg->isChecked(); }

void TfrmPrincipal::runCommand(const QString &commandName)
{
    // Finds actions by the object name given at creation. Triggering "actNFCe" this way takes the
    // same path as a click, including the choice of layout.
    if (QAction *action = findChild<QAction *>(commandName))
        action->trigger();
}

bool TfrmPrincipal::autorizaAdministrador(int tipoUsuarioAtual)
{
    // The tkavlo:: prefix is required here and in the three methods below: without it the name
    // would resolve to the member itself instead of the free function.
    return tkavlo::autorizaAdministrador(m_sessao.db, tipoUsuarioAtual);
}

int TfrmPrincipal::maxSequencial(const QString &table, const QString &field) const
{
    return tkavlo::maxSequencial(m_sessao.db, table, field);
}

int TfrmPrincipal::maxSequencialGerenciador(const QString &table, const QString &field) const
{
    return tkavlo::maxSequencialGerenciador(m_sessao.db, table, field, codigo_gerenciador);
}

void TfrmPrincipal::rodaScript(const QString &statement, const QVariantList &params) const
{
    tkavlo::rodaScript(m_sessao.db, statement, params);
}

// Looks through the MDI windows first and then the floating ones, comparing object names without
// regard to case.
QWidget *TfrmPrincipal::findForm(const QString &windowName) const
{
    const QList<QMdiSubWindow *> subs = m_mdi->subWindowList(QMdiArea::CreationOrder);
    // Walks backwards from the newest window, so the latest one wins if two share a name.
    for (auto it = subs.crbegin(); it != subs.crend(); ++it) {
        QWidget *w = (*it)->widget();
        if (w && w->objectName().compare(windowName, Qt::CaseInsensitive) == 0)
            return w;
    }
    // Floating working windows (look-ups on top, the card-payment console) keep one
    // instance as well.
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    // A hidden floating window does not count as open, so CriaForm would create another. A
    // minimised one still counts as visible and is found.
    for (QWidget *w : tops)
        if (w->property(kFormProperty).toBool() && w->isVisible()
            && w->objectName().compare(windowName, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

QWidget *TfrmPrincipal::CriaForm(const QString &windowName)
{
    // The factory goes unused when the window is already open. An empty one otherwise ends in the
    // kNaoCriado message.
    return CriaForm(windowName, FormRegistry::find(windowName));
}

QWidget *TfrmPrincipal::CriaForm(const QString &windowName, const FormFactory &create)
{
    if (QWidget *open = findForm(windowName)) {
        // The parent tells the two kinds apart: a window inside the MDI area sits directly in a
        // QMdiSubWindow, a floating one does not.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget())) {
            if (sub->isMinimized()) {
                // A window that opens maximised (the sale screen) comes back maximised.
                if (open->property("maximizada").toBool())
                    sub->showMaximized();
                else
                    sub->showNormal();
            }
            m_mdi->setActiveSubWindow(sub);
        } else {
            // show() leaves a minimised window minimised. Restoring it is left to the handler in
            // comando, which runs when the operator asked for the window.
            open->show();
            open->raise();
            open->activateWindow();
        }
        return open;
    }
    QWidget *w = nullptr;
    // An exception derived from std::exception is treated like a factory that returned null: the
    // operator sees one message and the caller gets nullptr, which it must check.
    try {
        if (create)
            w = create(*this);
    } catch (const std::exception &) {
        w = nullptr;
    }
    if (!w) {
        dialogs().error(QString::fromUtf8(kNaoCriado));
        return nullptr;
    }
    // findForm searches by object name, so a factory that sets its own must use the registered
    // one, apart from case. With a different name each call would open another instance.
    if (w->objectName().isEmpty())
        w->setObjectName(windowName);
    w->setProperty(kFormProperty, true);
    // Closing destroys the window, so callers must not keep a plain pointer to it beyond that; the
    // next CriaForm builds a fresh one.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The factory decides where the window goes: a widget with window flags or without a parent
    // floats, a plain child widget is wrapped in an MDI frame.
    if (w->isWindow()) {
        w->show();
        w->raise();
        w->activateWindow();
    } else {
        QMdiSubWindow *sub = m_mdi->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // A working window that closes itself takes its frame with it.
        connect(w, &QObject::destroyed, sub, &QObject::deleteLater);
        if (w->property("maximizada").toBool())
            sub->showMaximized();
        else
            sub->show();
        // Done after showing, so the new window also gets the focus when another one was active.
        m_mdi->setActiveSubWindow(sub);
    }
    return w;
}

} // namespace tkavlo
