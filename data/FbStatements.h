#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>

// Statements run through the Firebird client library on the attachment a Qt
// connection opened. Each statement text is prepared once per attachment and kept;
// every execution runs in the transaction current at that moment (the open unit of
// work's, or one of its own committed at once), so a statement used again always
// sees what other connections committed before its transaction began. Column names
// are read once, when the statement is prepared: no catalogue query per row.
// Statements and transactions belong to one connection, kept by the thread that uses it
// (a Qt connection is used only by the thread that opened it): threads share nothing here.
namespace tkavlo::fb {

struct Result {
    QStringList columns;        // upper case
    QList<QVariantList> rows;   // every row of a SELECT; the single row of a RETURNING
    int affected = -1;          // rows inserted, changed or deleted
};

// Runs `statement` with `params` bound in order; throws DbError.
Result run(QSqlDatabase db, const QString &statement, const QVariantList &params);

// While it lives, every statement the calling thread runs is handed to `observador` before it
// runs (the tests count what a unit of work reads). Guards nest; the inner one observes.
class ObservaComandos {
public:
    explicit ObservaComandos(std::function<void(const QString &statement)> observador);
    ~ObservaComandos();
    ObservaComandos(const ObservaComandos &) = delete;
    ObservaComandos &operator=(const ObservaComandos &) = delete;

private:
    std::function<void(const QString &)> m_observador;
    const std::function<void(const QString &)> *m_anterior;
};

// The transaction of a unit of work on `db`: statements run inside it until it ends.
void begin(QSqlDatabase db);
void commit(QSqlDatabase db);
// Never throws: a failed rollback leaves nothing stored anyway.
void rollback(QSqlDatabase db) noexcept;

// Forgets the statements and transaction of a connection that was closed or lost.
void forget(const QSqlDatabase &db);

// The client library's messages for a failed call's status vector (ISC_STATUS *).
QString statusText(const intptr_t *status);

} // namespace tkavlo::fb
