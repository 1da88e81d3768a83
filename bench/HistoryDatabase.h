#pragma once
#include <QString>

namespace tkavlo::bench {

// A database holding a busy shop's year: the schema, the demo data and 50,000 authorised
// sales of 20 items each (1,000,000 CUPOM_ITENS and 1,000,000 NFCE_PRODUTOS rows),
// built once under the benchmark cache folder (TKAVLO_BENCH_CACHE, by default
// ~/.cache/tkavlo-bench) and reused by every later run. The file is named KAVLO.GDB.
QString historyDatabase();

// Points a fresh installation's travek.ini at `databaseFile` (linked as Dados/KAVLO.GDB).
void useDatabase(const QString &installationFolder, const QString &settingsFile, const QString &databaseFile);

} // namespace tkavlo::bench
