#pragma once
// Sub-commands of the nfce tool. Each returns the process exit code (0 success,
// 1 invalid document/key or failure, 2 wrong usage) and writes Portuguese text.
#include <map>
#include <string>
#include <vector>

namespace nfce {

struct Opcoes {
    std::vector<std::string> argumentos;        // positional arguments after the command
    std::map<std::string, std::string> valores;  // --csc, --idcsc, --schemas, --servicos, ...
};

int ChaveValidar(const Opcoes& o);
int QRCode(const Opcoes& o);
int Validar(const Opcoes& o);
int Mostrar(const Opcoes& o);
// Signing and the tax authority, with the installation's settings (see main.cpp's usage).
int Assinar(const Opcoes& o);
int Enviar(const Opcoes& o);
int Consultar(const Opcoes& o);

}  // namespace nfce
