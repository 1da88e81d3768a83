#pragma once
#include "data/DbError.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace tkavlo {

// Runs `work` in one transaction on `db`: every statement it makes is stored, or none.
template <typename F>
void tudoOuNada(QSqlDatabase db, F &&work)
{
    if (!db.transaction())
        throw DbError(QStringLiteral("Não foi possível iniciar a transação: %1").arg(db.lastError().text()));
    try {
        work();
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit()) {
        const QString erro = db.lastError().text();
        db.rollback();
        throw DbError(QStringLiteral("Não foi possível gravar as alterações: %1").arg(erro));
    }
}

} // namespace tkavlo
