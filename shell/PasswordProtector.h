#pragma once
#include <QByteArray>
#include <QString>

namespace tkavlo {

// Protected form of the remembered login password (travek.ini AUTENTICACAO/SENHA).
// AES-256-GCM with a key derived (HMAC-SHA-256) from a random secret kept in a
// file that only its owner may read, and from the machine id: the value reads
// back only for the same operating-system user on the same machine.
// Stored form: "v1:" + Base64(nonce | ciphertext | tag). Anything that cannot be
// decrypted (another user, machine or secret, a damaged or plain value) reads as "".
class PasswordProtector {
public:
    explicit PasswordProtector(QString keyFile = defaultKeyFile(),
                               QString machineIdFile = QStringLiteral("/etc/machine-id"));

    // The protected form of `password`; "" for an empty password or when no key can be made.
    QString protect(const QString &password) const;
    // The password back, or "" when `stored` cannot be decrypted here.
    QString unprotect(const QString &stored) const;

    // $XDG_CONFIG_HOME/travek/tkavlo-senha.key (or the platform's per-user config folder).
    static QString defaultKeyFile();

private:
    // The 32-byte AES key, or empty when the secret file is missing or not owner-only.
    QByteArray key(bool createSecret) const;
    QByteArray readSecret() const;
    QByteArray createSecret() const;

    QString m_keyFile;
    QString m_machineIdFile;
};

} // namespace tkavlo
