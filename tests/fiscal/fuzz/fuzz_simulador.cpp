// libFuzzer target for sefaz-sim's request parser: every input is the body of a POST. Any input
// must be answered (a SOAP answer, a fault or 413) without crashing.
// Build and run: see tests/fiscal/fuzz/README.md.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "Simulador.h"

namespace fs = std::filesystem;

namespace {

sefazsim::Simulador& simulador() {
    static std::unique_ptr<sefazsim::Simulador> sim = [] {
        const fs::path pasta = fs::temp_directory_path() / ("fuzz-simulador-" + std::to_string(::getpid()));
        fs::remove_all(pasta);
        fs::create_directories(pasta);
        // A CA of our own: the target needs one to verify signatures against.
        const std::string comando = "bash '" TKAVLO_FONTE "/tools/make-test-certs.sh' '" + (pasta / "certs").string() +
                                    "' >/dev/null 2>&1";
        if (std::system(comando.c_str()) != 0) std::abort();
        sefazsim::ConfigSimulador cfg;
        cfg.schemas = TKAVLO_SCHEMAS;
        cfg.caClientes = pasta / "certs" / "ca.pem";
        cfg.dados = pasta / "dados";
        return std::make_unique<sefazsim::Simulador>(cfg);
    }();
    return *sim;
}

}  // namespace

// OpenSSL's legacy provider (loaded once, for RC2-40 certificates) keeps allocations that its
// unloaded module no longer points to at exit: not a leak of the request parser.
// Full stacks are needed to see that frame: libcrypto has no frame pointers.
extern "C" const char* __lsan_default_suppressions() { return "leak:OSSL_provider_init\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    simulador().atender("/ws/servico", std::string(reinterpret_cast<const char*>(dados), tamanho));
    return 0;
}
