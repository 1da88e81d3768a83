// nfce: command line over the fiscal engine, for support staff and scripts.
#include <cstring>
#include <exception>
#include <iostream>

#include "comandos.hpp"
#include "core/erro.hpp"

namespace {

// Printed to stderr after wrong usage and to stdout when help is asked for. The folders, defaults
// and precedence it describes are implemented in comandos.cpp, so a change to ConfigurarEnvio or
// Segredo has to be reflected here.
const char* kUso =
    "Uso:\n"
    "  nfce chave validar CHAVE\n"
    "  nfce qrcode ARQUIVO [--csc TOKEN --idcsc N] [--servicos NFeServicos.ini]\n"
    "  nfce validar ARQUIVO [--schemas PASTA]\n"
    "  nfce mostrar ARQUIVO\n"
    "  nfce assinar ARQUIVO     assina (QR-Code incluído), valida e grava no mesmo arquivo\n"
    "  nfce enviar ARQUIVO      assina, valida, transmite; autorizado, grava o nfeProc no arquivo\n"
    "  nfce consultar CHAVE     consulta o protocolo da chave na SEFAZ\n"
    "\n"
    "A pasta de instalação é $TKAVLO_HOME (ou ~/.local/share/travek/tKavlo): Schemas/,\n"
    "Certificados/ (arquivos .pfx), NFeServicos.ini e travek.ini.\n"
    "\n"
    "Configuração de assinar/enviar/consultar: seção [NFCE] do travek.ini, chaves\n"
    "CERTIFICADO_SERIE, UF, AMBIENTE (1 produção, 2 homologação; padrão: o do documento,\n"
    "ou 1 na consulta), CERTIFICADOS (pasta), CA_BUNDLE (AC do servidor; vazio = a do sistema)\n"
    "e a seção [CSC] ID_CSC. Opções com os mesmos valores: --serie --uf --ambiente\n"
    "--certificados --ca --idcsc --schemas --servicos --pasta (arquivos de troca; padrão\n"
    "Danfes/<aaaamm>). Segredos nunca vão na linha de comando nem no travek.ini: o PIN vem de\n"
    "$TKAVLO_CERTIFICADO_PIN ou --pin-arquivo ARQ, o CSC de $TKAVLO_TOKEN_NFCE ou --csc-arquivo ARQ.\n";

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
        // Every option takes the next argument as its value, even one that starts with dashes:
        // "--csc --idcsc 5" stores "--idcsc" under csc and leaves 5 as a positional argument. When
        // an option is repeated, the last value wins. Names are not checked against a list.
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
        // The only command of two words. "validar" is removed so that ChaveValidar finds the key
        // as its sole argument; "nfce chave" alone falls through to the unknown-command message.
        if (comando == "chave" && !o.argumentos.empty() && o.argumentos[0] == "validar") {
            o.argumentos.erase(o.argumentos.begin());
            return nfce::ChaveValidar(o);
        }
        if (comando == "qrcode") return nfce::QRCode(o);
        if (comando == "validar") return nfce::Validar(o);
        if (comando == "mostrar") return nfce::Mostrar(o);
        if (comando == "assinar") return nfce::Assinar(o);
        if (comando == "enviar") return nfce::Enviar(o);
        if (comando == "consultar") return nfce::Consultar(o);
        // "--help" is recognised here because the first argument is taken as the command and never
        // goes through the option loop.
        if (comando == "-h" || comando == "--help" || comando == "ajuda") {
            std::cout << kUso;
            return 0;
        }
        std::cerr << "Comando desconhecido: " << comando << "\n" << kUso;
        return 2;
    } catch (const tkavlo::fiscal::EFiscalError& e) {
        // Fiscal errors are shown as they are, without the "Erro: " prefix that other exceptions
        // get.
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "Erro: " << e.what() << "\n";
        return 1;
    }
}
