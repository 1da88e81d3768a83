/*
 * Resolves the default folders and normalises the CSC settings as they are stored.
 */
#include "model/configuracoes.hpp"

#include <filesystem>

#include "core/texto.hpp"

namespace fs = std::filesystem;

namespace tkavlo::fiscal {

std::string PastaDoExecutavel() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // Falls back to the current directory when the link cannot be read.
    return ec ? fs::current_path(ec).string() : p.parent_path().string();
}

std::string ConfigArquivos::PastaSalvar() const {
    if (!pathSalvar.empty()) return pathSalvar;
    return (fs::path(pastaPrograma.empty() ? PastaDoExecutavel() : pastaPrograma) / "Docs").string();
}

void ConfigGeral::SetCSC(const std::string& csc) { csc_ = Trim(csc); }

void ConfigGeral::SetIdCSC(const std::string& id) {
    // "12" is stored as "000012"; negative or non-numeric text becomes "000000".
    int64_t v = StrToInt64Def(id, 0);
    if (v < 0) v = 0;
    idCSC_ = PadEsquerda(std::to_string(v), 6);
}

}  // namespace tkavlo::fiscal
