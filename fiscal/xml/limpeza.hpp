#pragma once
// Text cleaning applied by the writer to every text field.
#include <string>
#include <string_view>

namespace tkavlo::fiscal {

// Accent folding as the code page 1252 table gives (À..Æ -> A, Ç -> C, Ø -> 0, ÷ -> /, ...);
// every other character outside printable ASCII becomes a blank, except line feed and
// carriage return. Invalid UTF-8 bytes become blanks. Then, when `retirarEspacos`, blank
// runs are collapsed; line breaks (CRLF, CR, LF) become ";"; leading/trailing blanks go.
// With `retirarAcentos` off, other characters are kept as valid UTF-8 and only control
// characters (which XML 1.0 forbids) become blanks.
// The result is NOT escaped (see EscaparXml): lengths are checked on it.
std::string LimparTexto(std::string_view texto, bool retirarAcentos = true, bool retirarEspacos = true);

// Escapes & < > " ' as &amp; &lt; &gt; &quot; &#39;.
std::string EscaparXml(std::string_view texto);
void AcrescentarEscapado(std::string& destino, std::string_view texto);

// Escaping as canonical XML (C14N 1.0) writes it, so that text written this way is already in
// canonical form: character data escapes & < > and CR; attribute values & < " TAB LF CR.
void AcrescentarTextoCanonico(std::string& destino, std::string_view texto);
void AcrescentarAtributoCanonico(std::string& destino, std::string_view valor);

// Decodes one UTF-8 code point at `i` (advancing it); returns -1 for an invalid sequence
// (advancing one byte).
int32_t DecodificarUtf8(std::string_view s, std::size_t& i);
void CodificarUtf8(std::string& destino, int32_t cp);
bool Utf8Valido(std::string_view s, std::size_t* posicaoInvalida = nullptr);

}  // namespace tkavlo::fiscal
