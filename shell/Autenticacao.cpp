/*
 * Builds the login window in code, checks the typed user and password against the database and
 * hands the result to the rest of the program. The first show loads the companies and the
 * remembered credentials; the arrows then move m_atual through m_empresas, and mostraEmpresa
 * refreshes the label and the arrows after each move. A login stores the user's row and the chosen
 * company's code before it accepts the dialog. A failed check shows a message and leaves the
 * window open for another try.
 */
#include "Autenticacao.h"
#include "Brand.h"
#include "ui/Dialogs.h"
#include "ui/KeyboardHelpers.h"
#include "ui/MaskedEchoStyle.h"
#include "ui/ProcessValues.h"

#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace tkavlo {

// QPointer turns null by itself when the window is destroyed, so users must test it before use.
QPointer<TfrmAutenticacao> frmAutenticacao;

namespace {
// Shared by all instances; avancaSplash reads it at each step.
bool g_pausas = true;
}

void TfrmAutenticacao::setPausas(bool on) { g_pausas = on; }

TfrmAutenticacao::TfrmAutenticacao(QSqlDatabase db, PasswordProtector protector, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_db(std::move(db)), m_protector(std::move(protector))
{
    setObjectName(QStringLiteral("frmAutenticacao"));
    setWindowTitle(QStringLiteral("TRAVEK - Módulo NFC-e"));
    setFixedSize(486, 262);
    // The "#" selectors match object names, so a widget renamed with setObjectName loses its style
    // unless the selector changes too.
    setStyleSheet(QStringLiteral(
        "#frmAutenticacao { background: #f4f8fb; border: 1px solid #1f4e79; }"
        "#lblTitulo { color: #1f4e79; font-size: 13pt; font-weight: bold; }"
        "#lblEmpresa { background: white; border: 1px solid #b8cbd9; border-radius: 3px; padding: 2px 6px;"
        "  color: #1f4e79; font-weight: bold; }"
        "#lblRodape { color: #5b6f80; font-size: 8pt; }"
        "#bbtnOK { background: #1f4e79; color: white; font-weight: bold; border-radius: 3px; padding: 5px 18px; }"
        "#bbtnOK:focus { background: #2e86ab; }"
        "#bbtnCancelar { padding: 5px 14px; }"
        "QProgressBar { border: 1px solid #b8cbd9; border-radius: 2px; background: white; max-height: 6px; }"
        "QProgressBar::chunk { background: #2e86ab; }"));

    auto *brand = new BrandPanel(this);
    brand->setFixedWidth(150);

    auto *titulo = new QLabel(QStringLiteral("Acesso ao Sistema"), this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));

    btnEmpresaAnterior = new QToolButton(this);
    btnEmpresaAnterior->setObjectName(QStringLiteral("btnEmpresaAnterior"));
    btnEmpresaAnterior->setArrowType(Qt::LeftArrow);
    btnEmpresaAnterior->setToolTip(QStringLiteral("Empresa anterior"));
    // Clicking an arrow leaves the keyboard focus in the field being typed in.
    btnEmpresaAnterior->setFocusPolicy(Qt::NoFocus);
    btnEmpresaProxima = new QToolButton(this);
    btnEmpresaProxima->setObjectName(QStringLiteral("btnEmpresaProxima"));
    btnEmpresaProxima->setArrowType(Qt::RightArrow);
    btnEmpresaProxima->setToolTip(QStringLiteral("Próxima empresa"));
    btnEmpresaProxima->setFocusPolicy(Qt::NoFocus);
    lblEmpresa = new QLabel(this);
    lblEmpresa->setObjectName(QStringLiteral("lblEmpresa"));
    lblEmpresa->setAlignment(Qt::AlignCenter);
    lblEmpresa->setMinimumHeight(24);
    auto *empresaRow = new QHBoxLayout;
    empresaRow->setSpacing(4);
    empresaRow->addWidget(btnEmpresaAnterior);
    empresaRow->addWidget(lblEmpresa, 1);
    empresaRow->addWidget(btnEmpresaProxima);

    eUsuario = new QLineEdit(this);
    eUsuario->setObjectName(QStringLiteral("eUsuario"));
    // Same length as the varchar(60) cast in the login query.
    eUsuario->setMaxLength(60);
    forceUpperCase(eUsuario);
    eSenha = new QLineEdit(this);
    eSenha->setObjectName(QStringLiteral("eSenha"));
    eSenha->setMaxLength(30);
    MaskedEchoStyle::apply(eSenha, QLatin1Char('#'));
    ckbGravarSenha = new QCheckBox(QStringLiteral("Gravar Senha"), this);
    ckbGravarSenha->setObjectName(QStringLiteral("ckbGravarSenha"));

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(6);
    auto *lblUsuario = new QLabel(QStringLiteral("Usuário"), this);
    lblUsuario->setBuddy(eUsuario);
    auto *lblSenha = new QLabel(QStringLiteral("Senha"), this);
    lblSenha->setBuddy(eSenha);
    form->addWidget(lblUsuario, 0, 0);
    form->addWidget(eUsuario, 0, 1);
    form->addWidget(lblSenha, 1, 0);
    form->addWidget(eSenha, 1, 1);
    form->addWidget(ckbGravarSenha, 2, 1);

    bbtnOK = new QPushButton(QStringLiteral("Login"), this);
    bbtnOK->setObjectName(QStringLiteral("bbtnOK"));
    bbtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bbtnCancelar->setObjectName(QStringLiteral("bbtnCancelar"));
    // QDialog makes its push buttons auto-default, so Enter in a text field would press one of
    // them. Turning that off leaves Enter to the handler installed further down.
    for (QPushButton *b : {bbtnOK, bbtnCancelar}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setCursor(Qt::PointingHandCursor);
    }
    pbSplash = new QProgressBar(this);
    pbSplash->setObjectName(QStringLiteral("pbSplash"));
    pbSplash->setRange(0, 100);
    pbSplash->setValue(0);
    pbSplash->setTextVisible(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtnOK);
    buttons->addWidget(bbtnCancelar);

    auto *rodape = new QLabel(contatoSuporte() + QStringLiteral("  •  ") + versaoPrograma(), this);
    rodape->setObjectName(QStringLiteral("lblRodape"));
    rodape->setAlignment(Qt::AlignRight);

    auto *right = new QVBoxLayout;
    right->setContentsMargins(18, 14, 16, 8);
    right->setSpacing(8);
    right->addWidget(titulo);
    right->addLayout(empresaRow);
    right->addLayout(form);
    right->addLayout(buttons);
    right->addWidget(pbSplash);
    right->addStretch();
    right->addWidget(rodape);

    auto *main = new QHBoxLayout(this);
    // The one-pixel margin keeps the children off the border that the style sheet draws around the
    // frameless window.
    main->setContentsMargins(1, 1, 1, 1);
    main->setSpacing(0);
    main->addWidget(brand);
    main->addLayout(right, 1);

    setTabOrder(eUsuario, eSenha);
    setTabOrder(eSenha, ckbGravarSenha);
    setTabOrder(ckbGravarSenha, bbtnOK);
    setTabOrder(bbtnOK, bbtnCancelar);
    EnterMovesFocus::install(this);

    connect(bbtnOK, &QPushButton::clicked, this, &TfrmAutenticacao::bbtnOKClick);
    connect(bbtnCancelar, &QPushButton::clicked, this, &TfrmAutenticacao::bbtnCancelarClick);
    connect(btnEmpresaAnterior, &QToolButton::clicked, this, &TfrmAutenticacao::empresaAnterior);
    connect(btnEmpresaProxima, &QToolButton::clicked, this, &TfrmAutenticacao::empresaProxima);

    // rect().center() is half the fixed size, here (242, 130). With an available area of 1920 x
    // 1080 at the origin, whose centre is (959, 539), the window goes to (717, 409). It relies on
    // setFixedSize having run before.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmAutenticacao::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_carregado) {
        // The flag is set before loading because carregar can open an error dialog, which runs an
        // event loop; another show event in that time must not load again. Later shows keep the
        // chosen company and the typed text.
        m_carregado = true;
        carregar();
    }
}

void TfrmAutenticacao::carregar()
{
    try {
        m_empresas = sql::select(m_db, QStringLiteral("select * from GERENCIADOR"));
    } catch (const DbError &e) {
        // A failed query is treated like an empty table: the window still opens, and bbtnOKClick
        // refuses the login for want of a company.
        m_empresas.clear();
        dialogs().error(e.message());
    }
    // -1 marks that there is no company; otherwise m_atual stays between 0 and size - 1, which the
    // at() calls depend on.
    m_atual = m_empresas.isEmpty() ? -1 : 0;
    mostraEmpresa();

    const IniFile ini(InstallFolder::settingsFile());
    eUsuario->setText(ini.readString(ini::Autenticacao, ini::Usuario).toUpper());
    eSenha->setText(m_protector.unprotect(ini.readString(ini::Autenticacao, ini::Senha)));
    // Ticked only when both values came back, so a plain login with remembered credentials stores
    // them again instead of erasing them.
    ckbGravarSenha->setChecked(!eUsuario->text().isEmpty() && !eSenha->text().isEmpty());
    eUsuario->setFocus();
}

void TfrmAutenticacao::mostraEmpresa()
{
    lblEmpresa->setText(m_atual >= 0 ? m_empresas.at(m_atual).value(QStringLiteral("RAZAO_SOCIAL")).toString()
                                     : QString());
    // With three companies, index 0 enables only the right arrow, 1 enables both and 2 only the
    // left. At -1 both are off.
    btnEmpresaAnterior->setEnabled(m_atual > 0);
    btnEmpresaProxima->setEnabled(m_atual >= 0 && m_atual < m_empresas.size() - 1);
}

void TfrmAutenticacao::empresaAnterior()
{
    // The limits are tested here as well as in the button states, because the slot is public and
    // can be called without a click.
    if (m_atual > 0) {
        --m_atual;
        mostraEmpresa();
    }
}

void TfrmAutenticacao::empresaProxima()
{
    if (m_atual >= 0 && m_atual < m_empresas.size() - 1) {
        ++m_atual;
        mostraEmpresa();
    }
}

void TfrmAutenticacao::gravaCredenciais()
{
    const IniFile ini(InstallFolder::settingsFile());
    const bool gravar = ckbGravarSenha->isChecked();
    // An unticked box overwrites both keys with empty text, so credentials remembered earlier are
    // forgotten. The write results are ignored: a settings file that cannot be written does not
    // block the login.
    ini.writeString(ini::Autenticacao, ini::Usuario, gravar ? eUsuario->text() : QString());
    ini.writeString(ini::Autenticacao, ini::Senha, gravar ? m_protector.protect(eSenha->text()) : QString());
}

// Checks run in the order user, password, company, and each failure returns before m_usuario or
// codigo_gerenciador is touched. Both are set before accept(), so code that was waiting for the
// dialog finds them ready.
void TfrmAutenticacao::bbtnOKClick()
{
    // What was typed is remembered (or forgotten) before it is checked.
    gravaCredenciais();

    const QString nome = eUsuario->text().toUpper();
    QList<sql::Row> rows;
    try {
        // The name is bound as a parameter, and the cast gives that parameter a definite type.
        // Both sides are upper case, so letter case does not matter.
        rows = sql::select(m_db, QStringLiteral("select * from USUARIOS where upper(NOME) = cast(? as varchar(60))"),
                           {nome});
    } catch (const DbError &e) {
        dialogs().error(e.message());
        return;
    }
    // The empty test must come first, as first() may not be called on an empty list.
    if (rows.isEmpty() || rows.first().value(QStringLiteral("NOME")).toString().isEmpty()) {
        dialogs().error(QStringLiteral("Usuário Inválido"));
        eUsuario->setFocus();
        eUsuario->selectAll(); // the next try types over it
        return;
    }
    const sql::Row &row = rows.first();
    if (row.value(QStringLiteral("SENHA")).toString() != eSenha->text()) {
        dialogs().error(QStringLiteral("Senha Inválida"));
        eSenha->setFocus();
        eSenha->selectAll(); // the next try types over it
        return;
    }
    if (m_atual < 0) {
        // Without a company no document could be made: the login cannot complete.
        dialogs().error(QStringLiteral("Nenhuma empresa cadastrada no banco de dados."));
        return;
    }
    // row refers into the local list, so the record is kept in the member for use after this
    // method returns.
    m_usuario = row;
    avancaSplash();
    codigo_gerenciador = m_empresas.at(m_atual).value(QStringLiteral("COD_GERENCIADOR")).toString();
    accept();
}

// Each step adds to the current value: from 0 the bar shows 5, 15, 30, 50, 75, then 105 capped to
// 100, where it stays for the last two steps. The pauses add up to 520 ms, during which the window
// handles no input.
void TfrmAutenticacao::avancaSplash()
{
    static const int passos[] = {5, 10, 15, 20, 25, 30, 35, 40};
    static const int pausas[] = {100, 90, 80, 70, 60, 50, 40, 30};
    for (int i = 0; i < 8; ++i) {
        // QProgressBar ignores a value outside its range, so without the cap the bar would stop at
        // 75.
        pbSplash->setValue(qMin(100, pbSplash->value() + passos[i]));
        // The event loop does not run during the pauses, so painting must happen at once; update()
        // would only queue it.
        repaint();
        if (g_pausas)
            QThread::msleep(pausas[i]);
    }
}

void TfrmAutenticacao::bbtnCancelarClick()
{
    // The start-up sequence ends the program when the login is not accepted.
    reject();
}

} // namespace tkavlo
