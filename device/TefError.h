#pragma once
#include <QString>

#include <stdexcept>

namespace tkavlo::tef {

// An error of the card-payment subsystem, with the Portuguese text the operator
// reads. `classe` names the kind of failure in the console's log.
class TefError : public std::runtime_error {
public:
    explicit TefError(const QString &mensagem, const char *classe = "ETEFError")
        : std::runtime_error(mensagem.toStdString()), m_classe(classe) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
    const char *classe() const { return m_classe; }

private:
    const char *m_classe;
};

} // namespace tkavlo::tef
