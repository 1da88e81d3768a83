#pragma once
#include "TefBackend.h"

#include <memory>

namespace tkavlo::tef {

// The backend of a vendor model, loaded at run time from a shared library
// (see README: which file, which entry point). Throws TefError when the
// library is missing or does not provide the entry point.
std::unique_ptr<TefBackend> carregarBibliotecaExterna(TTEFAPIModelo modelo);
// The file tried for a model: the environment variable
// TKAVLO_TEF_LIB_PAYGOWEB / TKAVLO_TEF_LIB_CLISITEF, else TEF/libtkavlo-tef-<model>.so
// in the installation folder.
QString arquivoBibliotecaExterna(TTEFAPIModelo modelo);

} // namespace tkavlo::tef
