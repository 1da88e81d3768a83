#pragma once
#include "data/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace tkavlo {

// Who is selling, where: the connection, the chosen company's GERENCIADOR row, the
// logged-in user's USUARIOS row and the till number of travek.ini. The main window owns
// the one of the run; the sale and closing cores take it by reference, so they see a
// re-read company record and can be built in tests or on the command line without windows.
struct Sessao {
    QSqlDatabase db;
    sql::Row gerenciador;
    sql::Row usuario;
    int caixa = 0;
    bool caixaValido = false;

    int codGerenciador() const { return gerenciador.value(QStringLiteral("COD_GERENCIADOR")).toInt(); }
    QVariant campoGerenciador(const QString &column) const { return gerenciador.value(column); }
    // The company's receipt kind: 0 roll receipt, 1 NFC-e, 2 A4 receipt, 3 NFC-e second layout.
    int tipoCupom() const { return campoGerenciador(QStringLiteral("TIPO_CUPOM")).toInt(); }
    int codUsuario() const { return usuario.value(QStringLiteral("COD_USUARIO")).toInt(); }
    QString nomeUsuario() const { return usuario.value(QStringLiteral("NOME")).toString(); }
};

} // namespace tkavlo
