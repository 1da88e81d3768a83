#pragma once
#include <QString>

namespace tkavlo {

// Database user and password: deployment settings, never in the code and never logged.
// Taken from ISC_USER / ISC_PASSWORD, else from the owner-only file "firebird.ini"
// of the installation folder (section [FIREBIRD], keys USUARIO and SENHA).
// With neither, the user is SYSDBA without a password, which the embedded engine accepts.
struct DbCredentials {
    QString user;
    QString password;

    // Throws DbError when the credentials file is readable by others than its owner.
    static DbCredentials load();
};

} // namespace tkavlo
