// Work nobody waits for runs beside the interface thread, on a connection of its own, and
// hands its result back to the owner's thread.
#include "data/TrabalhoEmSegundoPlano.h"
#include "data/Conecta.h"
#include "data/Sql.h"
#include "settings/TechnicalLog.h"
#include "tests/support/TestInstallation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <semaphore>

using namespace tkavlo;

namespace {

TEST(TrabalhoEmSegundoPlano, TheCallerGoesOnWhileTheWorkWaitsAndTheResultComesBackToIt)
{
    test::TestInstallation inst;
    QSqlDatabase db = inst.module().Connection();
    TrabalhoEmSegundoPlano trabalho(db);

    // Starts at 0, so the work stops at acquire() until the test releases it. That keeps the run
    // busy for certain during the checks in between, with no reliance on timing.
    std::binary_semaphore liberado(0);
    QThread *threadDoTrabalho = nullptr;
    QThread *threadDoResultado = nullptr;
    // -1 stands for "no result yet", since a count cannot be negative; the wait below ends when
    // the continuation overwrites it.
    int empresas = -1;
    const bool iniciou = trabalho.inicia([&](QSqlDatabase propria) -> TrabalhoEmSegundoPlano::Continuacao {
        threadDoTrabalho = QThread::currentThread();
        EXPECT_NE(propria.connectionName(), QSqlDatabase(db).connectionName()) << "a connection of its own";
        liberado.acquire(); // a network that does not answer
        const int n = sql::scalar(propria, QStringLiteral("select count(*) from GERENCIADOR")).toInt();
        // n is captured by value because it is a local of the work, which has returned by the time
        // this continuation runs.
        return [&, n] {
            threadDoResultado = QThread::currentThread();
            empresas = n;
        };
    });
    // inicia() came back while the work is still blocked: the caller is not frozen.
    ASSERT_TRUE(iniciou);
    EXPECT_TRUE(trabalho.ocupado());
    EXPECT_FALSE(trabalho.inicia([](QSqlDatabase) { return TrabalhoEmSegundoPlano::Continuacao(); }))
        << "one run at a time";
    // The caller's own connection still works meanwhile.
    EXPECT_EQ(sql::scalar(db, QStringLiteral("select count(*) from USUARIOS")).toInt() > 0, true);

    liberado.release();
    QDeadlineTimer prazo(30000);
    // The result arrives through this thread's event loop, and the test has no exec() running, so
    // without processEvents() the continuation would not run. The deadline turns a lost result
    // into a failure instead of a hang.
    while (empresas < 0 && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(empresas, 2);
    EXPECT_NE(threadDoTrabalho, QThread::currentThread());
    EXPECT_EQ(threadDoResultado, QThread::currentThread());
    // The continuation may run before the object counts as free, so this waits separately, within
    // what remains of the same 30 seconds.
    while (trabalho.ocupado() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(trabalho.ocupado()) << "ready for the next minute";
}

TEST(TrabalhoEmSegundoPlano, AFailingWorkIsLoggedAndTheNextRunMayStart)
{
    test::TestInstallation inst;
    TrabalhoEmSegundoPlano trabalho(inst.module().Connection());
    // Throws before returning a continuation, so nothing comes back to this thread; the end of the
    // run shows only through ocupado().
    ASSERT_TRUE(trabalho.inicia([](QSqlDatabase) -> TrabalhoEmSegundoPlano::Continuacao {
        throw std::runtime_error("SEFAZ fora do ar");
    }));
    QDeadlineTimer prazo(30000);
    while (trabalho.ocupado() && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(trabalho.ocupado());
    QFile log(TechnicalLog::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("SEFAZ fora do ar")) << "the failure is not lost";
}

} // namespace
