/*
 * Shows the program's dialogs with Qt widgets behind the Dialogs interface. Callers go through
 * dialogs(), which returns the service given to setDialogs() or else the built-in one. The dialogs
 * block until answered, except notice(), which returns at once. Each takes the active window of
 * the moment as its parent.
 */
#include "QtDialogs.h"
#include "MaskedEchoStyle.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace tkavlo {

namespace {

QtDialogs g_qtDialogs;
Dialogs *g_current = nullptr;

QString orDefault(const QString &caption, const char *fallback)
{
    return caption.isEmpty() ? QString::fromUtf8(fallback) : caption;
}

void box(QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox mb(icon, caption, text, QMessageBox::Ok, QApplication::activeWindow());
    mb.exec();
}

} // namespace

Dialogs &dialogs() { return g_current ? *g_current : g_qtDialogs; }
// Takes no ownership: the service must live as long as it is installed. Passing null brings the
// built-in dialogs back.
void setDialogs(Dialogs *service) { g_current = service; }

std::optional<QString> QtDialogs::inputQuery(const QString &caption, const QString &prompt, const QString &value,
                                             QChar passwordChar)
{
    QInputDialog dlg(QApplication::activeWindow());
    dlg.setWindowTitle(caption);
    dlg.setLabelText(prompt);
    dlg.setTextValue(value);
    dlg.setOkButtonText(QStringLiteral("OK"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    // Wide enough for the whole caption ("TRAVEK - Cancelamento de Item ") in the title bar.
    // Window managers draw titles in bold, beside their own buttons.
    QFont titulo = dlg.font();
    titulo.setBold(true);
    // A caption 250 pixels wide asks for 430, giving a field of 390; one of 100 asks for 280, so
    // the minimum of 360 holds and the field gets 320.
    const int larguraTitulo = QFontMetrics(titulo).horizontalAdvance(caption) + 180;
    dlg.setMinimumWidth(qMax(360, larguraTitulo));
    // The box's layout sizes it from its field: the field carries the width.
    if (auto *edit = dlg.findChild<QLineEdit *>())
        edit->setMinimumWidth(qMax(360, larguraTitulo) - 40);
    // A null character means plain input. Otherwise the dialog is put into password mode first,
    // and the field's own style then supplies the chosen mask.
    if (!passwordChar.isNull()) {
        dlg.setTextEchoMode(QLineEdit::Password);
        if (auto *edit = dlg.findChild<QLineEdit *>())
            MaskedEchoStyle::apply(edit, passwordChar);
    }
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.textValue();
}

void QtDialogs::message(const QString &text, const QString &caption)
{
    box(QMessageBox::NoIcon, orDefault(caption, "TRAVEK - Módulo NFC-e"), text);
}

void QtDialogs::information(const QString &text, const QString &caption)
{
    box(QMessageBox::Information, orDefault(caption, "Informação"), text);
}

void QtDialogs::notice(const QString &text, const QString &caption)
{
    QWidget *janela = QApplication::activeWindow();
    // On the heap because it outlives this call; WA_DeleteOnClose frees it when the user closes
    // it.
    auto *mb = new QMessageBox(QMessageBox::Information, orDefault(caption, "Informação"), text, QMessageBox::Ok,
                               janela ? janela->window() : nullptr);
    mb->setWindowModality(Qt::NonModal);
    mb->setAttribute(Qt::WA_DeleteOnClose);
    // Together with the flag refusing focus, this keeps the keyboard in the window being worked
    // in, while the stay-on-top hint keeps the notice in sight.
    mb->setAttribute(Qt::WA_ShowWithoutActivating);
    mb->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    mb->setWindowFlag(Qt::WindowStaysOnTopHint);
    mb->show();
}

void QtDialogs::warning(const QString &text, const QString &caption)
{
    box(QMessageBox::Warning, orDefault(caption, "Atenção"), text);
}

void QtDialogs::error(const QString &text, const QString &caption)
{
    box(QMessageBox::Critical, orDefault(caption, "Erro"), text);
}

bool QtDialogs::confirm(const QString &text, const QString &caption)
{
    QMessageBox mb(QMessageBox::Question, orDefault(caption, "Confirmação"), text, QMessageBox::NoButton,
                   QApplication::activeWindow());
    QPushButton *yes = mb.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
    mb.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
    // Enter therefore answers "Sim".
    mb.setDefaultButton(yes);
    mb.exec();
    // Only "Sim" gives true; "Não" and Esc both count as a refusal.
    return mb.clickedButton() == static_cast<QAbstractButton *>(yes);
}

QString QtDialogs::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    // Cancelling returns an empty string, as it does in saveFileName().
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, folder, filter);
}

} // namespace tkavlo
