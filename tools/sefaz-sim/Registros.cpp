/*
 * Reads the authority's records straight from disk at each call, with no cache, so files added
 * meanwhile are seen at once. A key leads to its stored protocol text, from which single fields
 * are cut by plain string search and then turned into a status or an instant. Signature checking
 * works on a detached copy of the element.
 */
#include "Registros.h"

#include <fstream>
#include <sstream>

#include "fiscal/exchange/Soap.h"
#include "key/chave.hpp"

namespace sefazsim {

using namespace tkavlo::fiscal::exchange;
namespace fs = std::filesystem;

std::string lerArquivo(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string protocoloArmazenado(const Contexto& c, const std::string& chave) {
    // Also keeps the file name inside the folder: 44 digits, letters only in the CNPJ's positions.
    if (!tkavlo::fiscal::FormatoChave(chave)) return {};
    const fs::path arquivo = c.dados / "autorizadas" / (chave + ".xml");
    return fs::exists(arquivo) ? lerArquivo(arquivo) : std::string();
}

// Takes the first match of a tag without attributes: in "<cStat>100</cStat>" the opening tag has 7
// characters and the closing one starts at 10, so 3 characters are returned. A missing tag gives
// "".
std::string campoDoProtocolo(const std::string& protocolo, const std::string& campo) {
    const std::string abre = "<" + campo + ">", fecha = "</" + campo + ">";
    const size_t a = protocolo.find(abre);
    const size_t b = a == std::string::npos ? a : protocolo.find(fecha, a);
    return b == std::string::npos ? std::string() : protocolo.substr(a + abre.size(), b - a - abre.size());
}

// A missing cStat gives 0.
int statusDoProtocolo(const std::string& protocolo) { return std::atoi(campoDoProtocolo(protocolo, "cStat").c_str()); }

std::time_t instante(const std::string& dh) {
    std::tm tm{};
    int desH = 0, desM = 0;
    char sinal = '+';
    // All nine fields are required, so a time ending in "Z" is unreadable.
    if (std::sscanf(dh.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &sinal, &desH, &desM) != 9)
        return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const std::time_t local = timegm(&tm);
    const int deslocamento = (desH * 3600 + desM * 60) * (sinal == '-' ? -1 : 1);
    // Subtracting the offset gives UTC: 12:00:00-03:00 has offset -10800 and becomes 15:00:00.
    return local - deslocamento;
}

std::vector<std::string> chavesArmazenadas(const Contexto& c) {
    std::vector<std::string> chaves;
    // With the error code, a missing folder yields an empty list instead of an exception.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(c.dados / "autorizadas", ec))
        if (e.path().extension() == ".xml") chaves.push_back(e.path().stem().string());
    return chaves;
}

std::string verificarAssinatura(const Contexto& c, xmlNodePtr documento, const char* elementoAssinado, std::string& cnpj) {
    auto isolado = XmlLido::ler(XmlLido::serializar(documento));
    if (!isolado) return "XML mal formado";
    return c.verificador->verificar(isolado->doc(), isolado->raiz(), elementoAssinado, &cnpj);
}

}  // namespace sefazsim
