#pragma once
#include <QString>
#include <stdexcept>

namespace tkavlo {

// A database failure with the message the user sees (Portuguese context plus the
// database layer's own text). Thrown by the data layer; windows show what() as is.
class DbError : public std::runtime_error {
public:
    enum class Kind {
        Other,
        UniqueViolation,  // a primary-key or unique constraint refused the row
        Conflict,         // another connection changed or holds the same row (update conflict, deadlock)
        ConnectionLost,   // the server cannot be reached; the connection is reopened on the next statement
    };

    explicit DbError(const QString &message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }
    bool isUniqueViolation() const { return m_kind == Kind::UniqueViolation; }
    bool isConnectionLost() const { return m_kind == Kind::ConnectionLost; }
    // True when running the same work again, on fresh data, may succeed.
    bool isContention() const { return m_kind == Kind::UniqueViolation || m_kind == Kind::Conflict; }

private:
    QString m_message;
    Kind m_kind;
};

} // namespace tkavlo
