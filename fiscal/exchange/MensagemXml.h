#pragma once
// Small helpers of the messages this layer writes and the answers it reads.
#include <filesystem>
#include <string>
#include <string_view>

namespace tkavlo::fiscal::exchange {

// Text escaped for an element or an attribute (& < > " and carriage returns).
std::string escaparXml(std::string_view texto);
// The integer of a digit text; 0 when empty or not a number.
int numeroXml(const std::string& texto);
// The text without a leading XML declaration.
std::string_view semDeclaracao(std::string_view xml);
// Parses `xml` and validates its root against the schema file; raises ErroValidacaoLocal with
// `prefixoErro` + the validator's messages (or "XML mal formado").
void validarMensagem(std::string_view xml, const std::filesystem::path& arquivoXsd, const std::string& prefixoErro);

}  // namespace tkavlo::fiscal::exchange
