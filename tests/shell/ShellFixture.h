#pragma once
#include "ui/ProcessValues.h"
#include "ui/ScriptedDialogs.h"
#include "tests/support/TestInstallation.h"

#include "data/Conecta.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

namespace tkavlo::test {

// A fresh demo installation, its open data module and scripted dialogs for each test.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDmConecta(&inst.module());
        codigo_gerenciador = QStringLiteral("1");
    }
    void TearDown() override
    {
        flushDeletes();
        setDmConecta(nullptr);
    }
    QSqlDatabase db() { return inst.module().Connection(); }
    // Runs pending deferred deletions (windows closed with WA_DeleteOnClose).
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    TestInstallation inst;
    ScriptedDialogs dlg;
};

} // namespace tkavlo::test
