/*
 * Drains the calling thread's OpenSSL error queue, oldest entry first, into one text joined by ";
 * ", empty when nothing was queued.
 */
#include "fiscal/exchange/Erro.h"

#include <openssl/err.h>

namespace tkavlo::fiscal::exchange {

std::string errosOpenSSL() {
    std::string texto;
    unsigned long codigo;
    char linha[256];
    while ((codigo = ERR_get_error()) != 0) {
        ERR_error_string_n(codigo, linha, sizeof linha);
        if (!texto.empty()) texto += "; ";
        texto += linha;
    }
    return texto;
}

}  // namespace tkavlo::fiscal::exchange
