#pragma once
#include <QString>

#include <stdexcept>

namespace tkavlo {

// A typed quantity, price, discount or payment that is not an acceptable number.
// The message is Portuguese and is shown to the cashier as it is.
class ErroConversao : public std::runtime_error {
public:
    explicit ErroConversao(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// What a typed number may be.
struct RegraNumero {
    QString nome;              // "quantidade", "valor", ... used in the messages
    bool aceitaZero = true;
    bool aceitaNegativo = false;
    double maximo = 9999999.99; // keeps sums inside NUMERIC(12,2)
};

// Reads a number typed with the decimal comma ("2,5", "-1,00", "10"). Blanks
// around it are ignored. A dot, letters, more than one comma, a value that is
// negative, zero or too large (as the rule says) throw ErroConversao.
double numeroDigitado(const QString &texto, const RegraNumero &regra);

} // namespace tkavlo
