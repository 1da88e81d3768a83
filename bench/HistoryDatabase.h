#pragma once
#include <QSqlDatabase>
#include <QString>

namespace tkavlo::bench {

// A database holding a busy shop's year: the schema, the demo data and 50,000 authorised
// sales of 20 items each (1,000,000 CUPOM_ITENS and 1,000,000 NFCE_PRODUTOS rows),
// built once under the benchmark cache folder (TKAVLO_BENCH_CACHE, by default
// ~/.cache/tkavlo-bench) and reused by every later run. The file is named KAVLO.GDB.
// A file built by an earlier version gets the columns added since (the rows stay), over an
// embedded attachment of this process: a program that hands the file to a Firebird server
// afterwards passes `upgrade` false and upgrades it through the server (upgradeSchema).
QString historyDatabase(bool upgrade = true);
// The columns added since the history database was built, over `db`.
void upgradeSchema(QSqlDatabase db);

// Points a fresh installation's travek.ini at `databaseFile` (linked as Dados/KAVLO.GDB).
void useDatabase(const QString &installationFolder, const QString &settingsFile, const QString &databaseFile);

} // namespace tkavlo::bench
