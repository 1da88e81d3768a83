#pragma once
// Sends an e-mail with attachments over SMTP through libcurl, with the company's mail
// server settings (GERENCIADOR: EMAIL_HOST, EMAIL_PORTA, EMAIL_USUARIO, EMAIL_SENHA,
// EMAIL_CONEXAO_SSL, EMAIL_ASSUNTO, EMAIL_MENSAGEM; EMAIL as the sender).
#include "data/Sql.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace tkavlo::history {

struct ConfigEmail {
    QString host;
    int porta = 587;
    QString usuario;
    QString senha;       // secret: never logged nor shown
    bool ssl = false;    // TLS required: implicit on port 465, STARTTLS otherwise
    QString remetente;   // EMAIL of the company, else the user name
    QString assunto;     // default subject and body of a new message
    QString mensagem;
    QString caBundle;    // PEM file that verifies the server; empty = the system's bundle
    long timeoutMs = 30000;

    static ConfigEmail daEmpresa(const sql::Row &gerenciador);
};

struct Anexo {
    QString nome;       // file name the recipient sees
    QString tipo;       // MIME type ("application/pdf")
    QByteArray conteudo;
};

struct Email {
    QString para;       // one address, or several separated by ';' or ','
    QString assunto;
    QString corpo;
    QList<Anexo> anexos;
};

// A send that did not go through; what() is the Portuguese reason.
class ErroEmail : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sends the message; throws ErroEmail (missing server or recipient, refused login, network).
void enviaEmail(const ConfigEmail &config, const Email &email);

} // namespace tkavlo::history
