// gtest entry point for window tests: a QApplication on the offscreen platform,
// with the login's progress pauses switched off.
#include "shell/Autenticacao.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tkavlo::TfrmAutenticacao::setPausas(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
