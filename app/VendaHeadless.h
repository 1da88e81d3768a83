#pragma once
#include "app/RoteiroVenda.h"
#include "data/Sql.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tkavlo {

// What "tkavlo --vender" answers, as one JSON object on standard output.
struct ResultadoVender {
    int cupom = 0;
    std::optional<int> nfce;
    QString chave;
    int cstat = 0;
    QString situacao;  // autorizada, rejeitada, denegada, indefinida, recibo
    QString mensagem;
    QString pdf;       // the DANFE or receipt PDF written, when there is one

    // 0 authorised or receipt; 1 rejected or denied; 2 unknown outcome or an error before the authority.
    int codigoSaida() const;
    QByteArray json() const;
};

// Who may sell without windows: the user of the script with the password of TKAVLO_SENHA, or
// with none when the operating-system user running the command is the service account named
// in travek.ini ([VENDER] CONTA_SERVICO).
bool senhaDispensada();
// The USUARIOS row of `nome`, checked as the login checks it (the password only when one is
// given). Raises "Usuário Inválido" / "Senha Inválida".
sql::Row usuarioAutorizado(QSqlDatabase db, const QString &nome, const std::optional<QString> &senha);

// Rings up and finalises the script's sale on `db` through the sale-entry and closing cores,
// as the first sale screen and its finalisation do, with nothing on paper: the receipts and
// the DANFE NFC-e go only to PDF files. Errors come back as the result's message.
ResultadoVender vender(QSqlDatabase db, const RoteiroVenda &roteiro, const std::optional<QString> &senha);

// "tkavlo --vender ROTEIRO.json": opens the installation's database and runs vender().
int runVenderCommand(int argc, char *argv[]);

} // namespace tkavlo
