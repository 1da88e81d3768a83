#include "app/ComandosFiscais.h"
#include "app/HeapPaginasGrandes.h"
#include "app/InitCommand.h"
#include "app/ReconcileCommand.h"
#include "app/VendaHeadless.h"

#include <QCoreApplication>
#include <QTextStream>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

// tkavlo: the command-line entries (--vender, --reconciliar …) run here, in a process without the
// windows' libraries (Qt Widgets, printing, ports); without one, the windows' program
// (tkavlo-janelas, beside this one) takes the process over with the same arguments.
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

// Replaces this process by the windows' program; returns only when that fails.
int abreJanelas(char *argv[])
{
    std::error_code erro;
    const std::filesystem::path programa =
        std::filesystem::read_symlink("/proc/self/exe", erro).parent_path() / "tkavlo-janelas";
    if (!erro)
        execv(programa.c_str(), argv);
    const int causa = erro ? erro.value() : errno;
    QTextStream(stderr) << "Não foi possível abrir as janelas do caixa (" << QString::fromStdString(programa.string())
                        << "): " << QString::fromLocal8Bit(std::strerror(causa)) << Qt::endl;
    return 127;
}

} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const Comando &c : kComandos)
            if (std::strcmp(argv[i], c.nome) == 0) {
                // A short process that fills most of its memory once: its heap on huge pages.
                tkavlo::reservaHeapEmPaginasGrandes(kReservaHeapComando);
                return c.executa(argc, argv);
            }
    return abreJanelas(argv);
}
