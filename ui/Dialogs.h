#pragma once
#include <QChar>
#include <QString>

#include <optional>

namespace tkavlo {

// Every prompt, message box, confirmation and file chooser of the till goes
// through this service, so that windows never call Qt's dialogs directly and
// tests can script the answers (see ScriptedDialogs).
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Single-line input box; the answer, or nothing when the user cancels.
    // A non-null `passwordChar` shows every typed character as that character.
    virtual std::optional<QString> inputQuery(const QString &caption, const QString &prompt,
                                              const QString &value = QString(), QChar passwordChar = QChar()) = 0;

    // Message boxes of each kind. An empty caption takes the kind's usual title.
    virtual void message(const QString &text, const QString &caption = QString()) = 0;
    virtual void information(const QString &text, const QString &caption = QString()) = 0;
    virtual void warning(const QString &text, const QString &caption = QString()) = 0;
    virtual void error(const QString &text, const QString &caption = QString()) = 0;
    // News that needs no answer, shown without taking the focus from the window in use (a
    // barcode scanned meanwhile still reaches the sale), until the operator closes it.
    virtual void notice(const QString &text, const QString &caption = QString()) = 0;
    // Yes/No confirmation: true for "Sim".
    virtual bool confirm(const QString &text, const QString &caption = QString()) = 0;

    // File choosers: the chosen path, or empty when cancelled.
    virtual QString openFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
};

// The service in force: the Qt one unless another was installed.
Dialogs &dialogs();
// Installs `service` (not owned); nullptr goes back to the Qt dialogs.
void setDialogs(Dialogs *service);

} // namespace tkavlo
