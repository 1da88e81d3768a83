#pragma once
#include <QString>
#include <stdexcept>

namespace tkavlo {

// A database failure with the message the user sees (Portuguese context plus the
// database layer's own text). Thrown by the data layer; windows show what() as is.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, bool uniqueViolation = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_unique(uniqueViolation) {}
    const QString &message() const { return m_message; }
    // True when the statement broke a primary-key or unique constraint.
    bool isUniqueViolation() const { return m_unique; }

private:
    QString m_message;
    bool m_unique;
};

} // namespace tkavlo
