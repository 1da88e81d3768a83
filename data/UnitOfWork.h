#pragma once
#include <QSqlDatabase>

#include <functional>

namespace tkavlo {

// Runs `work` as one unit of work on `db`: every statement it makes is stored, or none.
//
// The driver's transactions see the database as it was when they began, so a number
// taken as "highest + 1" inside one cannot see a number another till stored meanwhile.
// When a statement meets such a till (a unique key already taken, a row another
// transaction changed or holds), the whole unit is rolled back and run again on fresh
// data (at once the first time: the other till has ended by then; after short random pauses
// if it meets one again); `work` must therefore be safe to run again.
// A unit that still cannot be stored after a while fails whole with a Portuguese message.
//
// Called while a unit is already running on the same connection, `work` simply joins it
// (the outer unit commits, retries or rolls back). A connection is used by the thread that
// opened it; units on connections of different threads are independent.
void tudoOuNada(QSqlDatabase db, const std::function<void()> &work);

// True while a unit of work is running on this connection.
bool dentroDeUnidade(const QSqlDatabase &db);

// How many times, in this process, a unit was rolled back to run again (the benchmarks of
// several tills report it: each is a collision with another till).
int unidadesRepetidas();

} // namespace tkavlo
