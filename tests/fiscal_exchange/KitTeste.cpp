/*
 * Gives the tests a generated certificate set, throwaway folders and a running simulator. The set
 * is made on first use and the rest leans on it: further client certificates are signed by its CA,
 * and the simulator takes its server certificate and client CA from it unless told otherwise. The
 * simulator is a child process steered from outside, with its port read from its standard output,
 * its scenario set through a file and its requests counted in a log.
 */
#include "KitTeste.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tkavlo::fiscal::exchange::teste {

namespace fs = std::filesystem;

fs::path raizFonte() { return TKAVLO_FONTE; }
// TKAVLO_SCHEMAS_TESTE, when set, names another official package for the tests of one program.
fs::path pastaSchemas() {
    // An empty variable counts as not set.
    const char* outra = std::getenv("TKAVLO_SCHEMAS_TESTE");
    return outra && *outra ? fs::path(outra) : fs::path(TKAVLO_SCHEMAS);
}
fs::path programaSimulador() { return TKAVLO_SIMULADOR; }

fs::path pastaTemporaria(const std::string& nome) {
    // The process id keeps test programs that run in parallel apart. Within one process a second
    // call with the same name wipes the first folder.
    fs::path p = fs::path(TKAVLO_TEMP) / (nome + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

bool executar(const std::string& comando) { return std::system(comando.c_str()) == 0; }

static std::string lerArquivo(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    // Trailing line breaks are cut so that the PIN and serial compare exactly. A file that cannot
    // be read gives an empty text.
    std::string s = ss.str();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

const Certificados& certificados() {
    // The static initialiser runs once even with several threads. If it throws, the next call
    // tries again.
    static Certificados c = [] {
        Certificados r;
        r.pasta = pastaTemporaria("certificados");
        if (!executar("bash '" + (raizFonte() / "tools/make-test-certs.sh").string() + "' '" + r.pasta.string() +
                      "' >/dev/null"))
            throw std::runtime_error("make-test-certs.sh falhou");
        r.pin = lerArquivo(r.pasta / "cliente.pin");
        r.serie = lerArquivo(r.pasta / "cliente.serie");
        return r;
    }();
    return c;
}

fs::path emitirCliente(const fs::path& destino, const std::string& cn, const std::string& extensaoSan,
                       const std::string& serieHex, int dias, const std::string& pin, bool legado,
                       const fs::path& caOutra) {
    // Another CA is given as a folder that must hold ca.pem and ca.key.
    const fs::path ca = caOutra.empty() ? certificados().pasta : caOutra;
    fs::path tmp = pastaTemporaria("emissao-" + serieHex);
    std::ofstream(tmp / "ext") << "basicConstraints=CA:FALSE\nextendedKeyUsage=clientAuth\n"
                               << (extensaoSan.empty() ? "" : "subjectAltName=" + extensaoSan + "\n");
    // The PIN reaches openssl through a file, so it does not appear in the command that the
    // exception below quotes.
    std::ofstream(tmp / "pin") << pin << "\n";
    std::string t = "'" + tmp.string() + "/";
    // The steps are joined with &&, so the first failure ends the chain. Names and paths stand
    // inside single quotes and must not contain one.
    std::string cmd = "cd '" + tmp.string() + "' && openssl req -newkey rsa:2048 -nodes -keyout k.pem -out r.csr -subj '/CN=" +
                      cn + "' 2>/dev/null && openssl x509 -req -in r.csr -CA '" + (ca / "ca.pem").string() + "' -CAkey '" +
                      (ca / "ca.key").string() + "' -set_serial 0x" + serieHex + " -days " + std::to_string(dias) +
                      " -extfile ext -out c.pem 2>/dev/null && openssl pkcs12 -export " + (legado ? "-legacy " : "") +
                      "-inkey k.pem -in c.pem -out '" + destino.string() + "' -passout file:pin 2>/dev/null";
    // Thrown before the clean-up, so the working folder stays behind for inspection.
    if (!executar(cmd)) throw std::runtime_error("emissão de certificado falhou: " + cmd);
    fs::remove_all(tmp);
    return destino;
}

ProcessoSimulador::ProcessoSimulador(const fs::path& dados, const std::string& cenario, int atrasoMs,
                                     const fs::path& certServidor, const fs::path& chaveServidor)
    : dados_(dados) {
    const auto& c = certificados();
    fs::create_directories(dados);
    int tubo[2];
    if (pipe(tubo) != 0) throw std::runtime_error("pipe");
    std::string cert = (certServidor.empty() ? c.pasta / "servidor.pem" : certServidor).string();
    std::string chave = (chaveServidor.empty() ? c.pasta / "servidor.key" : chaveServidor).string();
    std::string ca = (c.pasta / "ca.pem").string(), schemas = pastaSchemas().string(), pasta = dados.string();
    std::string arquivo = arquivoCenario().string(), atraso = std::to_string(atrasoMs);
    std::string prog = programaSimulador().string();
    // Taken before the fork: if the parent dies before the child has asked for its death signal,
    // getppid() no longer matches and the child quits by itself.
    const pid_t pai = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The simulator ends with the test or benchmark that started it, even one that aborted
        // or was killed before its destructor ran.
        if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != pai) _exit(127);
        // The child's standard output becomes the pipe, over which it announces its port.
        dup2(tubo[1], STDOUT_FILENO);
        close(tubo[0]);
        close(tubo[1]);
        execl(prog.c_str(), prog.c_str(), "--cert", cert.c_str(), "--chave", chave.c_str(), "--ca-clientes", ca.c_str(),
              "--schemas", schemas.c_str(), "--dados", pasta.c_str(), "--porta", "0", "--cenario", cenario.c_str(),
              "--arquivo-cenario", arquivo.c_str(), "--atraso-ms", atraso.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffers inherited from
        // the test program.
        _exit(127);
    }
    // The parent must drop its copy of the write end, or fgets would wait for ever when the child
    // dies without writing.
    close(tubo[1]);
    FILE* saida = fdopen(tubo[0], "r");
    char linha[64] = {0};
    if (!saida || !fgets(linha, sizeof linha, saida) || std::sscanf(linha, "PORTA %d", &porta_) != 1) {
        // A constructor that throws never gets its destructor run, so the child has to be stopped
        // and reaped here.
        if (saida) fclose(saida);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("sefaz-sim não iniciou");
    }
    fclose(saida);
}

ProcessoSimulador::~ProcessoSimulador() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waiting reaps the child and ensures it is gone before its folder or port is used again.
        waitpid(pid_, nullptr, 0);
    }
}

void ProcessoSimulador::definirCenario(const std::string& cenario) const {
    std::ofstream(arquivoCenario()) << cenario;
    const bool foraDoAr = cenario.find("fora-do-ar") != std::string::npos;
    // Loops while the listener is still in the wrong state, up to 500 waits of 10 ms, about 5
    // seconds. Between two scenarios that both keep the port open it returns at once.
    for (int i = 0; i < 500 && aceitaConexao() == foraDoAr; ++i) usleep(10000);
    if (aceitaConexao() == foraDoAr) throw std::runtime_error("sefaz-sim não mudou de estado: " + cenario);
}

bool ProcessoSimulador::aceitaConexao() const {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(porta_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

int ProcessoSimulador::requisicoes(const std::string& raiz) const {
    std::ifstream in(dados_ / "requisicoes.log");
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (l.starts_with(raiz + " ")) ++n;
    return n;
}

}  // namespace tkavlo::fiscal::exchange::teste
