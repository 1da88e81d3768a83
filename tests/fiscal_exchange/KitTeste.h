#pragma once
// Shared by the exchange tests and benchmarks: generated certificates and a simulator process.
#include <filesystem>
#include <string>

namespace tkavlo::fiscal::exchange::teste {

std::filesystem::path raizFonte();        // source tree
std::filesystem::path pastaSchemas();     // official schemas (TKAVLO_SCHEMAS_SOURCE)
std::filesystem::path programaSimulador();
std::filesystem::path pastaTemporaria(const std::string& nome);  // fresh, under the build tree

// The certificate set of tools/make-test-certs.sh, generated once per process.
struct Certificados {
    std::filesystem::path pasta;  // ca.pem, servidor.pem/.key, cliente.pfx
    std::string pin, serie;
};
const Certificados& certificados();

// Runs a shell command; true when it exits with 0.
bool executar(const std::string& comando);

// Issues another client certificate of the test CA (or of `caOutra` when given) as a .pfx:
// `extensaoSan` is an openssl extension line (or empty), `dias` may be -1 (expired).
std::filesystem::path emitirCliente(const std::filesystem::path& destino, const std::string& cn,
                                    const std::string& extensaoSan, const std::string& serieHex, int dias,
                                    const std::string& pin, bool legado = false,
                                    const std::filesystem::path& caOutra = {});

// sefaz-sim on 127.0.0.1 with a free port; stopped (by its pid) on destruction.
class ProcessoSimulador {
public:
    explicit ProcessoSimulador(const std::filesystem::path& dados, const std::string& cenario = "100",
                               int atrasoMs = 8000, const std::filesystem::path& certServidor = {},
                               const std::filesystem::path& chaveServidor = {});
    ~ProcessoSimulador();
    int porta() const { return porta_; }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(porta_) + "/ws/servico"; }
    std::filesystem::path arquivoCenario() const { return dados_ / "cenario.txt"; }
    // Writes the scenario file; a change to or from "fora-do-ar" returns once the listener
    // has closed or opened again.
    void definirCenario(const std::string& cenario) const;
    bool aceitaConexao() const;  // a TCP connection to the port succeeds
    int requisicoes(const std::string& raiz) const;  // count in requisicoes.log

private:
    int pid_ = -1;
    int porta_ = 0;
    std::filesystem::path dados_;
};

}  // namespace tkavlo::fiscal::exchange::teste
