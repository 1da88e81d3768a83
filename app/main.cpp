#include "app/ComandosFiscais.h"
#include "app/HeapPaginasGrandes.h"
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

// Heap reserve of a command-line process: a 1-item sale fills a few MiB of it.
constexpr std::size_t kReservaHeapComando = std::size_t(32) << 20;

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

struct Comando {
    const char *nome;
    int (*executa)(int argc, char *argv[]);
};

const Comando kComandos[] = {
    {"--init-db", initDb},
    {"--reconciliar", tkavlo::runReconcileCommand},
    {"--vender", tkavlo::runVenderCommand},
    {"--cancelar", tkavlo::runCancelarCommand},
    {"--inutilizar", tkavlo::runInutilizarCommand},
    {"--lacunas", tkavlo::runLacunasCommand},
    {"--tipo-cupom", tkavlo::runTipoCupomCommand},
};

} // namespace

int main(int argc, char *argv[])
{
    // Command-line entries, without windows.
    for (int i = 1; i < argc; ++i)
        for (const Comando &c : kComandos)
            if (std::strcmp(argv[i], c.nome) == 0) {
                // A short process that fills most of its memory once: its heap on huge pages.
                tkavlo::reservaHeapEmPaginasGrandes(kReservaHeapComando);
                return c.executa(argc, argv);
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
