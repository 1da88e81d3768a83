#pragma once
// The parts of an https address the transport connects to.
#include <optional>
#include <string>

namespace tkavlo::fiscal::exchange {

struct DestinoHttps {
    std::string host;       // name or address; an IPv6 literal without its brackets
    int porta = 443;
    std::string caminho;    // path and query as written ("/" when the address has none)
};

// Reads "https://host[:port][/path][?query][#fragment]" (scheme in any case); nothing for any
// other scheme, a missing host, user information or a port outside 1-65535. The fragment is
// not sent.
std::optional<DestinoHttps> destinoHttps(const std::string& url);

}  // namespace tkavlo::fiscal::exchange
