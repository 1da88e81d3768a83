/*
 * Keeps a local HTTPS server going in rounds: each round builds a new server, binds it, listens on
 * a second thread, and stops it once the off-air condition holds. The port obtained in the first
 * round is reused by the later ones, so clients keep the same address. Both conditions are polled,
 * and the scenario check reads its file anew at each call, so editing that file switches a running
 * simulator.
 */
#include "Ouvinte.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace sefazsim {

namespace {

constexpr auto kIntervalo = std::chrono::milliseconds(20);

void aguardar(const std::function<bool()>& condicao) {
    while (!condicao()) std::this_thread::sleep_for(kIntervalo);
}

}  // namespace

bool cenarioForaDoAr(const ConfigSimulador& config) {
    std::string texto = config.cenario;
    if (!config.arquivoCenario.empty()) {
        std::ifstream in(config.arquivoCenario, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string arquivo = ss.str();
        while (!arquivo.empty() && (arquivo.back() == '\n' || arquivo.back() == '\r')) arquivo.pop_back();
        // A missing or blank file leaves the configured scenario in force.
        if (!arquivo.empty()) texto = arquivo;
    }
    const std::optional<Cenario> c = Cenario::ler(texto);
    return c && c->foraDoAr;
}

int servirComQuedas(const std::function<std::unique_ptr<httplib::SSLServer>()>& criar, int porta,
                    const std::function<bool()>& foraDoAr) {
    bool primeira = true;
    for (;;) {
        std::unique_ptr<httplib::SSLServer> servidor = criar();
        if (!servidor) return 1;
        const int escolhida = porta > 0 ? (servidor->bind_to_port("127.0.0.1", porta) ? porta : -1)
                                        : servidor->bind_to_any_port("127.0.0.1");
        if (escolhida <= 0) {
            // Only a failed first bind ends the run; later rounds retry until the port is free.
            if (primeira) {
                std::cerr << "Não foi possível abrir a porta em 127.0.0.1\n";
                return 1;
            }
            std::this_thread::sleep_for(kIntervalo);  // the old socket is still closing
            continue;
        }
        if (primeira) std::cout << "PORTA " << escolhida << std::endl;
        primeira = false;
        porta = escolhida;
        std::thread escuta([&servidor] { servidor->listen_after_bind(); });
        // stop() only closes a server that is already running.
        aguardar([&servidor] { return servidor->is_running(); });
        aguardar(foraDoAr);
        servidor->stop();
        // The thread uses `servidor` by reference, so it must end before the round destroys the
        // server.
        escuta.join();
        aguardar([&foraDoAr] { return !foraDoAr(); });
    }
}

}  // namespace sefazsim
