// nfce: command line over the fiscal engine, for support staff and scripts.
#include <cstring>
#include <exception>
#include <iostream>

#include "comandos.hpp"
#include "core/erro.hpp"

namespace {

const char* kUso =
    "Uso:\n"
    "  nfce chave validar CHAVE\n"
    "  nfce qrcode ARQUIVO [--csc TOKEN --idcsc N] [--servicos NFeServicos.ini]\n"
    "  nfce validar ARQUIVO [--schemas PASTA]\n"
    "  nfce mostrar ARQUIVO\n"
    "\n"
    "A pasta de Schemas padrão é $TKAVLO_HOME/Schemas (ou ~/.local/share/travek/tKavlo/Schemas).\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << kUso;
        return 2;
    }
    std::string comando = argv[1];
    nfce::Opcoes o;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--", 0) == 0) {
            if (i + 1 >= argc) {
                std::cerr << "Opção " << a << " sem valor.\n" << kUso;
                return 2;
            }
            o.valores[a.substr(2)] = argv[++i];
        } else {
            o.argumentos.push_back(a);
        }
    }
    try {
        if (comando == "chave" && !o.argumentos.empty() && o.argumentos[0] == "validar") {
            o.argumentos.erase(o.argumentos.begin());
            return nfce::ChaveValidar(o);
        }
        if (comando == "qrcode") return nfce::QRCode(o);
        if (comando == "validar") return nfce::Validar(o);
        if (comando == "mostrar") return nfce::Mostrar(o);
        if (comando == "-h" || comando == "--help" || comando == "ajuda") {
            std::cout << kUso;
            return 0;
        }
        std::cerr << "Comando desconhecido: " << comando << "\n" << kUso;
        return 2;
    } catch (const tkavlo::fiscal::EFiscalError& e) {
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Erro: " << e.what() << "\n";
        return 1;
    }
}
