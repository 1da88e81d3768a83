#include "AdminAuthorization.h"
#include "ui/Dialogs.h"

#include "data/Sql.h"

namespace tkavlo {

namespace {
const QString kCaption = QStringLiteral("TRAVEK - Autenticação Administrador ");
}

bool autorizaAdministrador(QSqlDatabase db, int tipoUsuarioAtual)
{
    if (tipoUsuarioAtual == 1)
        return true;
    const std::optional<QString> codigo =
        dialogs().inputQuery(kCaption, QStringLiteral("Insira o Código do Administrador"));
    if (!codigo)
        return false;
    const std::optional<QString> senha =
        dialogs().inputQuery(kCaption, QStringLiteral("Insira a Senha do Administrador"), QString(), QLatin1Char('*'));
    if (!senha)
        return false;

    // The administrator's code, or the login name the administrator types at the login window.
    bool numero = false;
    const QString texto = codigo->trimmed();
    const int cod = texto.toInt(&numero);
    QList<sql::Row> rows;
    if (numero)
        rows = sql::select(db, QStringLiteral("select SENHA from USUARIOS where COD_USUARIO = ? and TIPO_USUARIO = 1"), {cod});
    else if (!texto.isEmpty())
        rows = sql::select(db, QStringLiteral("select SENHA from USUARIOS where upper(NOME) = cast(? as varchar(60)) "
                                              "and TIPO_USUARIO = 1"),
                           {texto.toUpper()});
    // The password never goes into the statement: it is compared here, exactly (the
    // database's "=" would ignore trailing blanks).
    bool autorizado = false;
    for (const sql::Row &r : rows)
        autorizado = autorizado || (!r.value(QStringLiteral("SENHA")).isNull()
                                    && r.value(QStringLiteral("SENHA")).toString() == *senha);
    if (!autorizado)
        dialogs().error(QStringLiteral("Usuário administrador inválido."));
    return autorizado;
}

} // namespace tkavlo
