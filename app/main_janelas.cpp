#include "app/RegisterForms.h"
#include "app/StartUpChecks.h"
#include "ui/Dialogs.h"
#include "shell/StartUp.h"
#include "shell/TillApplication.h"

#include <QCoreApplication>
#include <QTextStream>

// The till's windows.
int main(int argc, char *argv[])
{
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
