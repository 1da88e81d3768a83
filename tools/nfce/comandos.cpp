/*
 * Turns each command-line request into calls on the fiscal engine and reports the outcome as text
 * and an exit code. Commands that take a file load it into an NFeEngine of their own and then read
 * the parsed documents from NotasFiscais. Configurar covers the local settings; ConfigurarEnvio
 * adds the certificate, CSC and web-service settings for signing, sending and querying, and runs
 * after the load in Assinar and Enviar because the document supplies fallback values. Wrong usage
 * returns 2, while an EFiscalError is left to travel up to the caller.
 */
#include "comandos.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>

#define SI_NO_CONVERSION  // plain 8-bit text, as the fiscal library reads INI files
#include <SimpleIni.h>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "engine.hpp"
#include "key/chave.hpp"
#include "model/conferencia.hpp"
#include "schema/validador.hpp"

namespace fs = std::filesystem;
using namespace tkavlo::fiscal;

namespace nfce {

namespace {

std::string PastaInstalacao() {
    // An empty TKAVLO_HOME counts as unset. When HOME is missing as well, the result is relative
    // to the current directory: ./.local/share/travek/tKavlo.
    if (const char* h = std::getenv("TKAVLO_HOME"); h && *h) return h;
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : ".") / ".local/share/travek/tKavlo").string();
}

// An option that was not given and one given as an empty string both come back as "", so callers
// treat them alike: --uf "" still falls through to travek.ini.
std::string Valor(const Opcoes& o, const std::string& nome) {
    auto it = o.valores.find(nome);
    return it == o.valores.end() ? std::string() : it->second;
}

// Prints its own message on failure, so callers only have to return 2. `arquivo` is left untouched
// in that case.
bool Arquivo(const Opcoes& o, std::string& arquivo) {
    if (o.argumentos.size() != 1) {
        std::cerr << "Informe um arquivo XML.\n";
        return false;
    }
    arquivo = o.argumentos[0];
    return true;
}

void Configurar(NFeEngine& e, const Opcoes& o) {
    e.Configuracoes.pastaInstalacao = PastaInstalacao();
    e.Configuracoes.pathSchemas = Valor(o, "schemas");  // empty: installation folder + "/Schemas"
    e.Configuracoes.arquivoServicos = Valor(o, "servicos");
}

// The first line of a file (a secret: never echoed).
std::string PrimeiraLinha(const std::string& arquivo) {
    std::ifstream f(arquivo);
    // A file that cannot be opened is an error, but an empty one simply yields an empty secret.
    if (!f) throw EFiscalError("Arquivo não encontrado: " + arquivo);
    std::string linha;
    std::getline(f, linha);
    return Trim(linha);
}

std::string Segredo(const Opcoes& o, const std::string& opcaoArquivo, const char* variavel) {
    // The file named by the option wins over the environment variable. Once it is named there is
    // no way back to the variable: an unopenable file throws, and an empty first line is returned
    // as an empty secret. With neither source the result is "".
    if (std::string a = Valor(o, opcaoArquivo); !a.empty()) return PrimeiraLinha(a);
    const char* v = std::getenv(variavel);
    return v ? Trim(v) : std::string();
}

// Settings of the signing and web-service commands: travek.ini of the installation folder
// (sections [NFCE] and [CSC]), each overridden by its command-line option.
struct Instalacao {
    CSimpleIniA ini;
    const Opcoes& o;
    // The three flags turn off UTF-8, repeated keys and multi-line values. `o` is only a
    // reference, so the options must outlive this object; ConfigurarEnvio keeps it as a local for
    // that reason.
    explicit Instalacao(const Opcoes& opcoes) : ini(false, false, false), o(opcoes) {
        ini.LoadFile((fs::path(PastaInstalacao()) / "travek.ini").c_str());  // a missing file is fine
    }
    // Looks at the option first, then at the INI key, and gives "" when both are empty. For
    // example, inst("uf", "NFCE", "UF") returns SP for --uf SP whatever travek.ini holds.
    std::string operator()(const std::string& opcao, const char* secao, const char* chave) const {
        std::string v = Valor(o, opcao);
        return v.empty() ? Trim(ini.GetValue(secao, chave, "")) : v;
    }
};

// Engine set up as the finalisation does, minus what only the database knows. The document's
// environment and state apply when neither the file nor an option gives one.
void ConfigurarEnvio(NFeEngine& e, const Opcoes& o, const NFe* doc) {
    // Fills the schema and service paths first; the rest builds on the same Configuracoes object.
    Configurar(e, o);
    Instalacao inst(o);
    Configuracoes& k = e.Configuracoes;
    k.Certificados.pasta = inst("certificados", "NFCE", "CERTIFICADOS");
    k.Certificados.NumeroSerie = inst("serie", "NFCE", "CERTIFICADO_SERIE");
    // The PIN and the CSC go through Segredo instead of `inst`, so a value written in travek.ini
    // is never picked up for them.
    k.Certificados.Senha = Segredo(o, "pin-arquivo", "TKAVLO_CERTIFICADO_PIN");
    k.Geral.SetCSC(Segredo(o, "csc-arquivo", "TKAVLO_TOKEN_NFCE"));
    k.Geral.SetIdCSC(inst("idcsc", "CSC", "ID_CSC"));
    k.WebServices.caBundle = inst("ca", "NFCE", "CA_BUNDLE");
    k.WebServices.salvar = true;
    std::string uf = inst("uf", "NFCE", "UF");
    // Option, then travek.ini, then the issuer's state. If all are empty, as can happen for
    // Consultar, which passes no document, the engine keeps the UF it already had.
    if (uf.empty() && doc) uf = doc->emit.EnderEmit.UF;
    if (!uf.empty()) k.WebServices.UF = uf;
    std::string amb = inst("ambiente", "NFCE", "AMBIENTE");
    // With nothing configured, a homologation document is handled in homologation, while a query
    // without a document goes to production. An explicit value must be exactly 1 or 2; "3" throws
    // before anything is signed or sent.
    if (amb.empty()) k.Geral.ambiente = doc ? doc->ide.tpAmb : TpAmb::taProducao;
    else if (amb == "1" || amb == "2") k.Geral.ambiente = amb == "1" ? TpAmb::taProducao : TpAmb::taHomologacao;
    else throw EFiscalError("Ambiente inválido: " + amb + " (use 1 - Produção ou 2 - Homologação)");
    k.Geral.atualizarXMLCancelado = true;
    std::string pasta = Valor(o, "pasta");
    if (pasta.empty()) {
        // The default folder changes with the local month: March of 2030 gives Danfes/203003. The
        // six digits and the terminating null fit in the 8-byte buffer.
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        char mes[8];
        std::strftime(mes, sizeof mes, "%Y%m", &tm);
        pasta = (fs::path(PastaInstalacao()) / "Danfes" / mes).string();
    }
    k.Arquivos.pathSalvar = pasta;
}

// Loads the one document of a file for assinar / enviar (NomeArq = the file itself).
bool Carregar(NFeEngine& e, const std::string& arquivo) {
    // Also true for a file with several documents; refusing those is left to CarregarUm, since
    // Validar and Mostrar walk through all of them.
    if (e.NotasFiscais.LoadFromFile(arquivo)) return true;
    std::cerr << "Nenhuma NF-e encontrada no arquivo " << arquivo << "\n";
    return false;
}

// Assinar and Enviar work on NotasFiscais[0] alone, so a file with more documents is refused
// instead of having the rest passed over in silence.
bool CarregarUm(NFeEngine& e, const std::string& arquivo) {
    if (!Carregar(e, arquivo)) return false;
    if (e.NotasFiscais.Count() > 1) {
        std::cerr << "O arquivo " << arquivo << " tem " << e.NotasFiscais.Count() << " documentos; informe um só.\n";
        return false;
    }
    return true;
}

std::string LerArquivo(const std::string& arquivo) {
    // Binary mode hands the bytes over unconverted. A file that cannot be opened gives an empty
    // string, not an error.
    std::ifstream f(arquivo, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The text of document i as the file holds it: the file itself when it has one document
// (so that line numbers are the file's), else the document's own piece.
std::string TextoDoDocumento(NFeEngine& e, std::size_t i, const std::string& arquivo) {
    return e.NotasFiscais.Count() == 1 ? LerArquivo(arquivo) : e.NotasFiscais[i].XMLOriginal();
}

const char* Ambiente(TpAmb a) { return a == TpAmb::taProducao ? "1 - Produção" : "2 - Homologação"; }

std::string Dinheiro(Decimal4 v) { return v.Formatar(2); }

}  // namespace

int ChaveValidar(const Opcoes& o) {
    if (o.argumentos.size() != 1) {
        std::cerr << "Informe a chave de acesso.\n";
        return 2;
    }
    // An empty reason is what marks the key as valid. The argument is checked exactly as typed,
    // without the ChaveDe step that Consultar applies first.
    std::string motivo = MotivoChaveInvalida(o.argumentos[0]);
    if (motivo.empty()) {
        std::cout << "Chave válida\n";
        return 0;
    }
    std::cout << "Chave inválida: " << motivo << "\n";
    return 1;
}

// Prints the QR-Code stored in the first document of the file, or recalculates it from the
// document's fields when CSC options are given. Nothing is written back to the file.
int QRCode(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    Configurar(e, o);
    if (!Carregar(e, arquivo)) return 1;
    const NFe& n = e.NotasFiscais[0].NFe;
    std::string qr = n.infNFeSupl.qrCode, url = n.infNFeSupl.urlChave;
    // Either option is enough to replace the stored values. Only the command line counts here; the
    // environment and travek.ini are not consulted.
    if (!Valor(o, "csc").empty() || !Valor(o, "idcsc").empty()) {
        e.Configuracoes.Geral.SetCSC(Valor(o, "csc"));
        e.Configuracoes.Geral.SetIdCSC(Valor(o, "idcsc"));
        // A foreign buyer's identifier takes precedence over the CNPJ/CPF. With neither, `destino`
        // stays empty and the calculation goes ahead without a buyer.
        std::string destino = !n.dest.idEstrangeiro.empty() ? n.dest.idEstrangeiro : SomenteAlfanumericos(n.dest.CNPJCPF);
        QrCodeNfce q = e.QRCode();
        qr = q.GetURLQRCode(n.ide.cUF, n.ide.tpAmb, n.infNFe.ID, destino, n.ide.dEmi, n.total.icmsTot.vNF,
                            n.total.icmsTot.vICMS, n.signature.DigestValue, n.infNFe.versao);
        url = q.GetURLConsultaNFCe(n.ide.cUF, n.ide.tpAmb, n.infNFe.versao);
    }
    if (qr.empty()) {
        std::cerr << "O documento não tem QR-Code (infNFeSupl). Informe --csc e --idcsc para calculá-lo.\n";
        return 1;
    }
    std::cout << "QR-Code: " << qr << "\nConsulta: " << url << "\n";
    return 0;
}

// The till's name for a signed document that never reached the authority.
constexpr std::string_view kSufixoNaoEnviado = "-nfe-nao-enviada.xml";

// Runs the schema, signature and consistency checks on each document without stopping at the first
// failure, so one run lists all the problems. A single bad document is enough to make the exit
// code 1.
int Validar(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    Configurar(e, o);
    if (!Carregar(e, arquivo)) return 1;
    // Decided by the file name alone, so renaming the file changes the verdict. It applies to
    // every document in the file.
    const bool naoEnviado = arquivo.ends_with(kSufixoNaoEnviado);
    int r = 0;
    for (std::size_t i = 0; i < e.NotasFiscais.Count(); ++i) {
        const std::string xml = TextoDoDocumento(e, i, arquivo);
        // The label appears only when there are several documents, counted from 1: i = 1 prints
        // "Documento 2: ".
        const std::string rotulo = e.NotasFiscais.Count() > 1 ? "Documento " + std::to_string(i + 1) + ": " : "";
        bool valido = true;

        const std::vector<std::string> erros = ValidarNFeSchema(xml, e.Configuracoes.PastaSchemas());
        if (erros.empty()) {
            std::cout << rotulo << "Schema: válido\n";
        } else {
            valido = false;
            std::cout << rotulo << "Schema: inválido (" << erros.size() << " erro(s))\n";
            for (const auto& m : erros) std::cout << "  " << m << "\n";
        }
        const ResultadoAssinatura assinatura = VerificarAssinatura(xml);
        // Keeping the old value in the expression means a good signature cannot hide an earlier
        // schema error.
        valido = valido && assinatura.estado == EstadoAssinatura::Valida;
        std::cout << rotulo << "Assinatura: " << TextoAssinatura(assinatura.estado)
                  << (assinatura.motivo.empty() ? "" : " (" + assinatura.motivo + ")") << "\n";
        for (const Conferencia& c : ConferirDocumento(e.NotasFiscais[i].NFe)) {
            valido = valido && c.ok;
            std::cout << rotulo << c.item << ": " << (c.ok ? "confere" : "não confere")
                      << (c.detalhe.empty() ? "" : " (" + c.detalhe + ")") << "\n";
        }
        if (naoEnviado) {
            // Signed, but never sent: its number went out in contingency under another key.
            std::cout << rotulo << "Documento não enviado à SEFAZ: o número foi emitido em contingência com outra "
                                   "chave; este arquivo não tem valor fiscal\n";
            // Set even when all the checks above passed, so that scripts get exit code 1 for such
            // a file.
            valido = false;
        } else {
            std::cout << rotulo << (valido ? "Documento válido" : "Documento inválido") << "\n";
        }
        if (!valido) r = 1;
    }
    return r;
}

// Prints what the document itself states, so no configuration is needed. The signature state is
// only shown: a bad signature still returns 0.
int Mostrar(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    if (!Carregar(e, arquivo)) return 1;
    for (std::size_t i = 0; i < e.NotasFiscais.Count(); ++i) {
        const NFe& n = e.NotasFiscais[i].NFe;
        if (i > 0) std::cout << "\n";
        std::cout << "Chave:        " << ChaveDe(n.infNFe.ID) << "\n"
                  << "Modelo/Série: " << n.ide.modelo << " / " << n.ide.serie << "   Número: " << n.ide.nNF << "\n"
                  << "Emissão:      " << (n.ide.dEmi.Vazia() ? "" : n.ide.dEmi.FormatarDataHoraTZ())
                  << "   Ambiente: " << Ambiente(n.ide.tpAmb)
                  << "   Emissão " << (n.ide.tpEmis == TpEmis::teOffLine ? "offline (9)" : "normal") << "\n"
                  << "Emitente:     " << n.emit.CNPJCPF << " " << n.emit.xNome << " (" << n.emit.EnderEmit.xMun << "/"
                  << n.emit.EnderEmit.UF << ")\n";
        // The buyer is optional. The CNPJ/CPF is shown when present, otherwise the foreign
        // identifier.
        if (!n.dest.CNPJCPF.empty() || !n.dest.idEstrangeiro.empty())
            std::cout << "Destinatário: " << (n.dest.CNPJCPF.empty() ? n.dest.idEstrangeiro : n.dest.CNPJCPF) << " "
                      << n.dest.xNome << "\n";
        std::cout << "Itens:\n";
        // The item total is the document's own vProd, not a product worked out here. Because the
        // unit price is shown with two decimals, 3 x 3.3333 can stand beside a total of 10.00
        // without the document being wrong.
        for (const auto& d : n.det)
            std::cout << "  " << d.prod.nItem << ". " << d.prod.cProd << " " << d.prod.xProd << "  " << d.prod.qCom.Formatar(3)
                      << " " << d.prod.uCom << " x " << FormatarDouble(d.prod.vUnCom, 2) << " = " << Dinheiro(d.prod.vProd)
                      << (d.prod.vDesc.Zero() ? "" : "  desconto " + Dinheiro(d.prod.vDesc)) << "\n";
        const ICMSTot& t = n.total.icmsTot;
        std::cout << "Totais:       produtos " << Dinheiro(t.vProd) << "   desconto " << Dinheiro(t.vDesc) << "   ICMS "
                  << Dinheiro(t.vICMS) << "   total " << Dinheiro(t.vNF) << "\n";
        std::cout << "Pagamentos:\n";
        for (const auto& p : n.pag.detPag) std::cout << "  tPag " << p.tPag << "  " << Dinheiro(p.vPag) << "\n";
        if (!n.pag.vTroco.Zero()) std::cout << "  troco " << Dinheiro(n.pag.vTroco) << "\n";
        // Verified on the original text and not on the parsed fields, because a signature covers
        // the XML as written.
        std::cout << "Assinatura:   " << TextoAssinatura(VerificarAssinatura(TextoDoDocumento(e, i, arquivo)).estado)
                  << "\n";
        if (!n.procNFe.nProt.empty())
            std::cout << "Protocolo:    " << n.procNFe.nProt << " em " << n.procNFe.dhRecbto.FormatarDataHoraTZ() << " - "
                      << n.procNFe.cStat << " " << n.procNFe.xMotivo << "\n";
        if (!n.infNFeSupl.qrCode.empty()) std::cout << "QR-Code:      " << n.infNFeSupl.qrCode << "\n";
    }
    return 0;
}

int Assinar(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    if (!CarregarUm(e, arquivo)) return 1;
    // Has to follow the load: the document provides the state and environment when no setting
    // does.
    ConfigurarEnvio(e, o, &e.NotasFiscais[0].NFe);
    NotaFiscal& nf = e.NotasFiscais[0];
    // Signing comes before validation because the NF-e schema requires the Signature element.
    // Neither call's result is inspected, so only an exception keeps the success message below
    // from being printed.
    nf.Assinar();
    nf.Validar();
    std::cout << "Documento assinado e válido: " << nf.NomeArq << "\n"
              << "DigestValue: " << nf.NFe.signature.DigestValue << "\n";
    if (!nf.NFe.infNFeSupl.qrCode.empty()) std::cout << "QR-Code: " << nf.NFe.infNFeSupl.qrCode << "\n";
    return 0;
}

int Enviar(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    if (!CarregarUm(e, arquivo)) return 1;
    ConfigurarEnvio(e, o, &e.NotasFiscais[0].NFe);
    e.Enviar(1, false);
    // Read after the transmission, so that procNFe holds the authority's answer, not what the file
    // contained before.
    const NotaFiscal& nf = e.NotasFiscais[0];
    const ProcNFe& p = nf.NFe.procNFe;
    std::cout << p.cStat << " - " << p.xMotivo << "\nProtocolo: " << p.nProt << "\nArquivo: " << nf.NomeArq << "\n";
    // Status 100 is the authority's "use authorised". Any other code, such as a rejection, returns
    // 1 even though the exchange itself worked.
    return p.cStat == 100 ? 0 : 1;
}

int Consultar(const Opcoes& o) {
    if (o.argumentos.size() != 1) {
        std::cerr << "Informe a chave de acesso.\n";
        return 2;
    }
    const std::string chave = ChaveDe(o.argumentos[0]);
    // The key is checked before any settings are read or the network is used. The message quotes
    // the argument as typed, not the result of ChaveDe.
    if (!MotivoChaveInvalida(chave).empty()) throw EFiscalError("Chave \"" + o.argumentos[0] + "\" inválida.");
    NFeEngine e;
    ConfigurarEnvio(e, o, nullptr);
    const bool achou = e.Consultar(chave);
    // The answer is printed whether or not the key was found, so the user sees the authority's
    // reason; `achou` decides only the exit code.
    const auto& r = e.WebServices().ResultadoConsulta();
    std::cout << r.cStat << " - " << r.xMotivo << "\n";
    if (!r.Protocolo.empty()) std::cout << "Protocolo: " << r.Protocolo << " em " << r.DhRecbto << "\n";
    return achou ? 0 : 1;
}

}  // namespace nfce
