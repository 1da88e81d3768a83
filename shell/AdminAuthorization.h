#pragma once
#include <QSqlDatabase>

namespace tkavlo {

// Asks for an administrator's approval before an action that an ordinary user may
// not perform alone (cancelling an item or a document, giving a discount).
// An administrator (TIPO_USUARIO 1) is allowed without a prompt. Otherwise the code
// and the password of an administrator are asked; cancelling either prompt abandons
// silently, a wrong answer shows "Usuário administrador inválido.". Nothing is
// remembered: every call asks afresh.
bool autorizaAdministrador(QSqlDatabase db, int tipoUsuarioAtual);

} // namespace tkavlo
