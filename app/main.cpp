#include "app/ComandosFiscais.h"
#include "app/InitCommand.h"
#include "app/ReconcileCommand.h"
#include "app/RegisterForms.h"
#include "app/StartUpChecks.h"
#include "app/VendaHeadless.h"
#include "data/DbError.h"
#include "ui/Dialogs.h"
#include "shell/StartUp.h"
#include "shell/TillApplication.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

namespace {

// "tkavlo --init-db": prepares the installation and its database, no windows.
int initDb(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        tkavlo::runInitCommand([&out](const QString &line) { out << line << Qt::endl; });
        return 0;
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Command-line entries, without windows.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--init-db") == 0)
            return initDb(argc, argv);
        if (std::strcmp(argv[i], "--reconciliar") == 0)
            return tkavlo::runReconcileCommand(argc, argv);
        if (std::strcmp(argv[i], "--vender") == 0)
            return tkavlo::runVenderCommand(argc, argv);
        if (std::strcmp(argv[i], "--cancelar") == 0)
            return tkavlo::runCancelarCommand(argc, argv);
        if (std::strcmp(argv[i], "--inutilizar") == 0)
            return tkavlo::runInutilizarCommand(argc, argv);
        if (std::strcmp(argv[i], "--lacunas") == 0)
            return tkavlo::runLacunasCommand(argc, argv);
        if (std::strcmp(argv[i], "--tipo-cupom") == 0)
            return tkavlo::runTipoCupomCommand(argc, argv);
    }

    tkavlo::TillApplication app(argc, argv);
    // Qt's own options (-platform …) are taken by the application object; the till has none.
    if (QCoreApplication::arguments().size() > 1) {
        QTextStream(stderr) << "Uso: tkavlo [--init-db | --vender ROTEIRO.json]" << Qt::endl;
        return 2;
    }
    if (const QString problem = tkavlo::startUpProblem(); !problem.isEmpty()) {
        tkavlo::applyTillStyle();
        tkavlo::dialogs().error(problem);
        return 1;
    }
    tkavlo::registerForms();
    return tkavlo::runTill();
}
