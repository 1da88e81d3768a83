/*
 * Runs the program from style to shutdown: it opens the database, shows the login, builds the main
 * window and enters the event loop. Other modules can hang work on the end of the login through a
 * single stored hook, which runs once the loop has started. The order in runTill also sets the
 * lifetimes: the data module is created first and so outlives the windows that use its connection.
 */
#include "StartUp.h"
#include "Autenticacao.h"
#include "ui/Dialogs.h"
#include "Principal.h"

#include "data/Conecta.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#include <memory>

namespace tkavlo {

// The palette and font depend on Fusion being available; without it none of them is applied.
void applyTillStyle()
{
    QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return; // the platform's default style stays
    QApplication::setStyle(fusion);
    QPalette p;
    p.setColor(QPalette::Window, QColor(0xee, 0xf3, 0xf7));
    p.setColor(QPalette::WindowText, QColor(0x1b, 0x2a, 0x38));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf7, 0xfb));
    p.setColor(QPalette::Text, QColor(0x1b, 0x2a, 0x38));
    p.setColor(QPalette::Button, QColor(0xe3, 0xec, 0xf3));
    p.setColor(QPalette::ButtonText, QColor(0x1b, 0x2a, 0x38));
    p.setColor(QPalette::Highlight, QColor(0x2e, 0x86, 0xab));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x9a, 0xa7, 0xb3));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x9a, 0xa7, 0xb3));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x9a, 0xa7, 0xb3));
    QApplication::setPalette(p);
    QFont f = QApplication::font();
    f.setPointSize(10);
    QApplication::setFont(f);
}

namespace {

// A static inside the function is built on first use, so a hook can be registered from another
// file's static initialisation, whatever the order.
std::function<void(TfrmPrincipal &)> &afterLogin()
{
    static std::function<void(TfrmPrincipal &)> hook;
    return hook;
}

} // namespace

void setAfterLogin(std::function<void(TfrmPrincipal &)> hook) { afterLogin() = std::move(hook); }

void addAfterLogin(std::function<void(TfrmPrincipal &)> hook)
{
    // The earlier hook is copied into the new one before the assignment replaces it, so hooks run
    // in the order they were added. setAfterLogin, by contrast, drops the whole chain.
    afterLogin() = [anterior = afterLogin(), hook = std::move(hook)](TfrmPrincipal &principal) {
        if (anterior)
            anterior(principal);
        hook(principal);
    };
}

// An exception from one hook is shown to the operator and skips the hooks after it; the till keeps
// running.
void runAfterLogin(TfrmPrincipal &principal)
{
    if (!afterLogin())
        return;
    try {
        afterLogin()(principal);
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()));
    }
}

int runTill()
{
    applyTillStyle();
    QApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));

    auto data = std::make_unique<TdmConecta>();
    setDmConecta(data.get());
    QString error;
    if (!data->open(&error))
        dialogs().error(error); // the login then offers no company

    // The login window lives (hidden) for the whole run: it keeps the user's record.
    TfrmAutenticacao login(data->Connection());
    frmAutenticacao = &login;
    if (login.exec() != QDialog::Accepted)
        return 0;

    TfrmPrincipal principal(data->Connection(), login.usuario());
    frmPrincipal = &principal;
    // Maximised, also where no window manager handles the request.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        principal.setGeometry(screen->availableGeometry());
    principal.showMaximized();
    // A zero timer fires once the event loop runs, so hooks find the main window already shown.
    QTimer::singleShot(0, &principal, [&principal] { runAfterLogin(principal); });
    const int code = QApplication::exec();
    // Working windows go before the data module closes the connection.
    QList<QPointer<QWidget>> floating;
    // The two windows left out live on the stack and must not be deleted here.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parent() && w != &principal && w != &login)
            floating << w;
    // Deleting one window may destroy another in the list; its QPointer is then null, and deleting
    // null does nothing.
    for (const QPointer<QWidget> &w : floating)
        delete w.data();
    return code;
}

} // namespace tkavlo
