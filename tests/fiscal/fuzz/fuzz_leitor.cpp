// libFuzzer target for the XML reader: any input must load, load nothing, or raise
// EFiscalError; a loaded document must regenerate without failing.
// Build: cmake -DTKAVLO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ ... && ./fuzz_leitor corpus/
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/erro.hpp"
#include "model/nota_fiscal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    using namespace tkavlo::fiscal;
    static Configuracoes cfg;
    NotasFiscais notas(cfg);
    try {
        if (notas.LoadFromString(std::string_view(reinterpret_cast<const char*>(dados), tamanho)))
            for (std::size_t i = 0; i < notas.Count(); ++i) notas[i].GerarXML();
    } catch (const EFiscalError&) {
    }
    return 0;
}
