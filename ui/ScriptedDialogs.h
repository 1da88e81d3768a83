#pragma once
#include "Dialogs.h"

#include <QList>
#include <QStringList>

#include <deque>

namespace tkavlo {

// Dialogs service for tests: answers come from a script queued beforehand and
// every dialog shown is recorded. Installs itself while it lives.
// A prompt, confirmation or file chooser with no queued answer counts as
// unexpected and answers "cancelled" / "Não" / no file.
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Input, Message, Information, Warning, Error, Confirm, OpenFile, SaveFile, Notice };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        QChar passwordChar;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs &) = delete;
    ScriptedDialogs &operator=(const ScriptedDialogs &) = delete;

    // Queue answers, consumed in order by the dialogs of the same family.
    void answerInput(const QString &text) { m_inputs.push_back(text); }
    void cancelInput() { m_inputs.push_back(std::nullopt); }
    void answerConfirm(bool yes) { m_confirms.push_back(yes); }
    void answerFile(const QString &path) { m_files.push_back(path); }

    const QList<Shown> &shown() const { return m_shown; }
    // Texts of the dialogs of one kind, in order.
    QStringList texts(Kind kind) const;
    int unexpected() const { return m_unexpected; }
    // True when every queued answer was used.
    bool scriptUsed() const { return m_inputs.empty() && m_confirms.empty() && m_files.empty(); }
    void clear();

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

private:
    QString nextFile();

    std::deque<std::optional<QString>> m_inputs;
    std::deque<bool> m_confirms;
    std::deque<QString> m_files;
    QList<Shown> m_shown;
    int m_unexpected = 0;
    Dialogs *m_previous;
};

} // namespace tkavlo
