/*
 * Declares a Dialogs implementation that covers text prompts, plain messages, a yes/no question
 * and file choosers. Code that calls the Dialogs interface can work with this class or with
 * ScriptedDialogs.
 */
#pragma once
#include "Dialogs.h"

namespace tkavlo {

// The dialogs service with Qt's own boxes, parented to the active window.
class QtDialogs : public Dialogs {
public:
    // The optional keeps a cancelled prompt (nullopt) apart from an answer left empty.
    std::optional<QString> inputQuery(const QString &caption, const QString &prompt, const QString &value,
                                      QChar passwordChar) override;
    void message(const QString &text, const QString &caption) override;
    void information(const QString &text, const QString &caption) override;
    void warning(const QString &text, const QString &caption) override;
    void error(const QString &text, const QString &caption) override;
    void notice(const QString &text, const QString &caption) override;
    bool confirm(const QString &text, const QString &caption) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder, const QString &filter) override;
};

} // namespace tkavlo
