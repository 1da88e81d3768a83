/*
 * Splits an https URL into host, port and path in one pass over views of the caller's string,
 * copying only the parts it keeps. The scheme is stripped first, then the authority is cut at the
 * first "/", "?" or "#", and whatever follows becomes the path. A malformed piece ends the parse
 * with nullopt, so a partly filled result is not returned.
 */
#include "fiscal/exchange/DestinoHttps.h"

#include <cctype>
#include <string_view>

namespace tkavlo::fiscal::exchange {

namespace {

// Only `texto` is folded, so `prefixo` has to be given in lower case.
bool comecaSemCaixa(std::string_view texto, std::string_view prefixo) {
    if (texto.size() < prefixo.size()) return false;
    for (size_t i = 0; i < prefixo.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(texto[i])) != prefixo[i]) return false;
    return true;
}

// "" keeps the default port.
std::optional<int> porta(std::string_view texto) {
    if (texto.empty()) return 443;
    // Five digits at most keep n within 99999, so the sum cannot overflow; "00443" still passes as
    // 443.
    if (texto.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : texto) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > 65535) return std::nullopt;
    return n;
}

}  // namespace

std::optional<DestinoHttps> destinoHttps(const std::string& url) {
    constexpr std::string_view esquema = "https://";
    if (!comecaSemCaixa(url, esquema)) return std::nullopt;
    const std::string_view resto = std::string_view(url).substr(esquema.size());
    const size_t fimAutoridade = resto.find_first_of("/?#");
    const std::string_view autoridade = resto.substr(0, fimAutoridade);
    if (autoridade.find('@') != std::string_view::npos) return std::nullopt;

    DestinoHttps d;
    std::string_view textoPorta;
    // An IPv6 literal has colons of its own, so the port is looked for only after "]":
    // "[::1]:8443" gives host "::1" and port 8443.
    if (!autoridade.empty() && autoridade.front() == '[') {
        const size_t fecha = autoridade.find(']');
        if (fecha == std::string_view::npos) return std::nullopt;
        d.host = autoridade.substr(1, fecha - 1);
        const std::string_view depois = autoridade.substr(fecha + 1);
        if (!depois.empty() && depois.front() != ':') return std::nullopt;
        if (!depois.empty()) textoPorta = depois.substr(1);
    } else {
        const size_t doisPontos = autoridade.find(':');
        d.host = autoridade.substr(0, doisPontos);
        if (doisPontos != std::string_view::npos) textoPorta = autoridade.substr(doisPontos + 1);
    }
    const std::optional<int> p = porta(textoPorta);
    if (d.host.empty() || !p) return std::nullopt;
    d.porta = *p;

    std::string_view caminho = fimAutoridade == std::string_view::npos ? std::string_view() : resto.substr(fimAutoridade);
    caminho = caminho.substr(0, caminho.find('#'));
    d.caminho = caminho.starts_with('/') ? std::string(caminho) : "/" + std::string(caminho);
    return d;
}

}  // namespace tkavlo::fiscal::exchange
