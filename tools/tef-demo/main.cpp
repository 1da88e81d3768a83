// The card-payment console on its own, without the till's login and database:
// for trying the TEF engine, its simulator and a receipt printer.
#include "shell/TillApplication.h"
#include "tef/TFormPrincipal.h"

#include <QTimer>

int main(int argc, char **argv)
{
    tkavlo::TillApplication app(argc, argv);
    tkavlo::tef::TFormPrincipal console;
    console.show();
    // Shown normal rather than minimised: it is the only window here.
    QTimer::singleShot(0, &console, [&console] { console.showNormal(); });
    return app.exec();
}
