/*
 * Replaces real dialogs with queued answers, so that calling code runs without a user. Each dialog
 * method first appends to m_shown; those that return something then take the front entry of their
 * queue, or count the call in m_unexpected when the queue is empty.
 */
#include "ScriptedDialogs.h"

namespace tkavlo {

namespace {
// The instance created last, which a nested one saves as its predecessor. Null when none is
// installed.
Dialogs *g_installed = nullptr;
}

ScriptedDialogs::ScriptedDialogs() : m_previous(g_installed)
{
    g_installed = this;
    setDialogs(this);
}

// Instances must end in reverse order of creation: with A, then B, the end of B puts A back and
// the end of A puts back null.
ScriptedDialogs::~ScriptedDialogs()
{
    g_installed = m_previous;
    setDialogs(m_previous);
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const Shown &s : m_shown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

void ScriptedDialogs::clear()
{
    m_shown.clear();
    m_inputs.clear();
    m_confirms.clear();
    m_files.clear();
    m_unexpected = 0;
}

std::optional<QString> ScriptedDialogs::inputQuery(const QString &caption, const QString &prompt,
                                                   const QString &, QChar passwordChar)
{
    m_shown.append({Kind::Input, caption, prompt, passwordChar});
    if (m_inputs.empty()) {
        ++m_unexpected;
        return std::nullopt;
    }
    // Read before pop_front, which destroys the entry. A queued nullopt is a planned cancel and is
    // not counted as unexpected.
    const bool answered = m_inputs.front().has_value();
    const QString text = answered ? *m_inputs.front() : QString();
    m_inputs.pop_front();
    if (!answered)
        return std::nullopt;
    return text;
}

void ScriptedDialogs::message(const QString &text, const QString &caption)
{
    m_shown.append({Kind::Message, caption, text, QChar()});
}

void ScriptedDialogs::notice(const QString &text, const QString &caption)
{
    m_shown.append({Kind::Notice, caption, text, QChar()});
}

void ScriptedDialogs::information(const QString &text, const QString &caption)
{
    m_shown.append({Kind::Information, caption, text, QChar()});
}

void ScriptedDialogs::warning(const QString &text, const QString &caption)
{
    m_shown.append({Kind::Warning, caption, text, QChar()});
}

void ScriptedDialogs::error(const QString &text, const QString &caption)
{
    m_shown.append({Kind::Error, caption, text, QChar()});
}

bool ScriptedDialogs::confirm(const QString &text, const QString &caption)
{
    m_shown.append({Kind::Confirm, caption, text, QChar()});
    if (m_confirms.empty()) {
        ++m_unexpected;
        return false;
    }
    const bool yes = m_confirms.front();
    m_confirms.pop_front();
    return yes;
}

// Open and save choosers share this one queue, so paths must be queued in the order both kinds
// will appear.
QString ScriptedDialogs::nextFile()
{
    if (m_files.empty()) {
        ++m_unexpected;
        return QString();
    }
    QString path = m_files.front();
    m_files.pop_front();
    return path;
}

QString ScriptedDialogs::openFileName(const QString &caption, const QString &, const QString &)
{
    m_shown.append({Kind::OpenFile, caption, QString(), QChar()});
    return nextFile();
}

QString ScriptedDialogs::saveFileName(const QString &caption, const QString &, const QString &)
{
    m_shown.append({Kind::SaveFile, caption, QString(), QChar()});
    return nextFile();
}

} // namespace tkavlo
