#pragma once
// The one way the till writes a file it must not lose or leave half-written: the exchange
// files, the documents and the receipt PDFs.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace tkavlo::fiscal {

// Writes `conteudo` to `arquivo` so that a crash at any moment leaves either the previous
// file or the new one: a temporary file with a unique name in the same folder, fsync, rename
// over the target, fsync of the folder. Missing folders are created. Raises
// std::system_error (with the reason) on failure; the temporary file is then removed.
void GravarArquivoDuravel(const std::filesystem::path& arquivo, std::string_view conteudo);

// True for a name GravarArquivoDuravel gives its temporary files (or the fixed "<name>.xml.tmp"
// of older versions) whose writing process no longer runs.
bool TemporarioAbandonado(const std::filesystem::path& arquivo);

// Removes, in `pasta` and its sub-folders, the temporary files left by processes killed while
// writing. Returns how many were removed; a missing folder removes nothing. `descer`, when
// given, says which sub-folders are walked (a folder it refuses is skipped with its contents).
std::size_t RemoverTemporariosAbandonados(
    const std::filesystem::path& pasta,
    const std::function<bool(const std::filesystem::path& subpasta)>& descer = {});

}  // namespace tkavlo::fiscal
