/*
 * Finds the URL, version and SOAP strings of a service by walking the sections of an INI table
 * until one has a matching key. The table is loaded by the first lookup, from the fixed text, else
 * a file, else the compiled-in text. SetOpcoes and DefinirTexto only mark it as stale, so the next
 * lookup parses again and may throw then. LerServicoDeParams adds a second step that adjusts the
 * version to the schema files in the folder; LerURLDeParams skips it.
 */
#include "services/nfe_servicos.hpp"

#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core/erro.hpp"
#include "core/texto.hpp"

namespace fs = std::filesystem;

namespace tkavlo::fiscal {

namespace {

// Keys and schema file names carry two decimals, so version 4 must become "4.00" for the exact
// match to work.
std::string Versao2(double v) { return FormatarDouble(v, 2); }

std::string Aspas(const std::string& s) { return "\"" + s + "\""; }

std::string PastaDoExecutavel() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    // An unreadable link gives an empty string, which ArquivoEmUso takes as no program folder to
    // look in.
    return ec ? std::string() : p.parent_path().string();
}

bool LerNumero(const std::string& s, double& v) {
    char* fim = nullptr;
    std::string t = Trim(s);
    if (t.empty()) return false;
    v = std::strtod(t.c_str(), &fim);
    // The whole text must be a number: "4.00" passes and "4.00a" does not. v is overwritten even
    // on that failure, so test the result before using it.
    return fim && *fim == '\0';
}

}  // namespace

// Matches the name without regard to case. An empty result makes LerServicoDeParams keep the
// version found in the table.
std::string SchemaDoServico(const std::string& servico) {
    std::string s = Maiusculas(servico);
    if (s == "NFEAUTORIZACAO") return "nfe";
    if (s == "NFERETAUTORIZACAO") return "consReciNFe";
    if (s == "NFECONSULTAPROTOCOLO") return "consSitNFe";
    if (s == "NFESTATUSSERVICO") return "consStatServ";
    if (s == "RECEPCAOEVENTO") return "envEvento";
    if (s == "NFEINUTILIZACAO") return "inutNFe";
    return {};
}

// Holds the parsed table and the list of schema file names, two caches that are filled on demand
// and have separate flags, so one can be dropped without the other.
struct NFeServicos::Impl {
    CSimpleIniA ini{true};  // UTF-8, case-insensitive section and key names
    bool carregado = false;
    std::string textoFixo;  // DefinirTexto
    bool usarTextoFixo = false;
    // Folder the list was read from; a difference from the current option forces a new reading.
    std::string pastaSchemasLida;
    std::vector<std::string> schemas;  // file names in the schema folder
    bool schemasLidos = false;

    // GetSectionSize gives -1 for an absent section and 0 for one without keys, so an empty
    // section still exists.
    bool SecaoExiste(const std::string& sec) const { return ini.GetSectionSize(sec.c_str()) >= 0; }

    // A missing key and a blank value both come back empty, so the callers treat a blank entry as
    // absent.
    std::string Valor(const std::string& sec, const std::string& chave) const {
        const char* v = ini.GetValue(sec.c_str(), chave.c_str(), nullptr);
        return v ? Trim(v) : std::string();
    }

    // Key search inside one section: exact version, then highest version not above the
    // requested one, then the bare service name.
    std::string Buscar(const std::string& sec, const std::string& servico, double versao, double& achada) const {
        // The underscore is part of the prefix so that a longer service name starting with the
        // same letters does not match.
        std::string base = Maiusculas(servico + "_");
        std::string v = Valor(sec, base + Versao2(versao));
        if (!v.empty()) {
            achada = versao;
            return v;
        }
        CSimpleIniA::TNamesDepend chaves;
        ini.GetAllKeys(sec.c_str(), chaves);
        double melhor = -1;
        std::string melhorValor;
        for (const auto& k : chaves) {
            std::string nome = Maiusculas(k.pItem);
            if (!IniciaCom(nome, base)) continue;
            double num = 0;
            // Asked for 4.00 with keys for 2.00, 3.10 and 5.00, the loop settles on 3.10. The
            // small margin absorbs rounding in the doubles, and starting from -1 lets a version 0
            // key win.
            if (!LerNumero(nome.substr(base.size()), num) || num > versao + 1e-9 || num <= melhor) continue;
            std::string val = Valor(sec, k.pItem);
            // Skipped before melhor is raised, so a blank key of a higher version does not hide a
            // filled one below it.
            if (val.empty()) continue;
            melhor = num;
            melhorValor = val;
        }
        if (!melhorValor.empty()) {
            achada = melhor;
            return melhorValor;
        }
        v = Valor(sec, servico);
        // The bare name carries no version, so the requested one is reported.
        if (!v.empty()) achada = versao;
        return v;
    }
};

NFeServicos::NFeServicos() : NFeServicos(Opcoes{}) {}
NFeServicos::NFeServicos(Opcoes opcoes) : impl_(std::make_unique<Impl>()), opcoes_(std::move(opcoes)) {}
// The destructor and the moves are defined here because unique_ptr needs the complete Impl, which
// the header only declares.
NFeServicos::~NFeServicos() = default;
NFeServicos::NFeServicos(NFeServicos&&) noexcept = default;
NFeServicos& NFeServicos::operator=(NFeServicos&&) noexcept = default;

void NFeServicos::SetOpcoes(Opcoes opcoes) {
    // The folders must be compared before the move on the next line replaces the old options.
    if (opcoes.pastaSchemas != opcoes_.pastaSchemas) impl_->schemasLidos = false;
    opcoes_ = std::move(opcoes);
    impl_->carregado = false;
}

void NFeServicos::DefinirTexto(std::string ini) {
    impl_->textoFixo = std::move(ini);
    // A flag marks this mode, not the text itself, so even an empty text takes the place of the
    // files.
    impl_->usarTextoFixo = true;
    impl_->carregado = false;
}

std::string NFeServicos::ArquivoEmUso() {
    if (impl_->usarTextoFixo) return {};
    std::vector<fs::path> candidatos;
    if (!opcoes_.arquivoServicos.empty()) candidatos.emplace_back(opcoes_.arquivoServicos);
    std::string prog = opcoes_.pastaPrograma.empty() ? PastaDoExecutavel() : opcoes_.pastaPrograma;
    if (!prog.empty()) candidatos.push_back(fs::path(prog) / "NFeServicos.ini");
    if (!opcoes_.pastaInstalacao.empty()) candidatos.push_back(fs::path(opcoes_.pastaInstalacao) / "NFeServicos.ini");
    // The order of the candidates is their priority. One that is not a regular file is passed over
    // without an error, the configured file included.
    for (const auto& c : candidatos) {
        std::error_code ec;
        if (fs::is_regular_file(c, ec)) return c.string();
    }
    return {};
}

namespace {
void Carregar(CSimpleIniA& ini, const std::string& texto, const std::string& origem) {
    // LoadData adds to what the object already holds, so sections of the former table would
    // survive without the reset.
    ini.Reset();
    if (ini.LoadData(texto.data(), texto.size()) < 0)
        throw EFiscalError("Erro ao ler a tabela de serviços " + origem);
}
}  // namespace

ServicoEncontrado NFeServicos::LerServicoDeParams(const std::string& modelo, const std::string& autoridade,
                                                  TpAmb ambiente, const std::string& servico, double versao) {
    ServicoEncontrado r = Procurar(modelo, autoridade, ambiente, servico, versao);
    std::string schema = SchemaDoServico(servico);
    if (!schema.empty()) {
        // The search starts from the version found in the table, not the one requested. Zero means
        // that no schema file fits, and the table's version stands.
        double v = VersaoSchema(schema, r.versao);
        if (v > 0) r.versao = v;
    }
    return r;
}

double NFeServicos::VersaoSchema(const std::string& schema, double versao) {
    // The folder is read once per setting; files added later are not seen until the folder option
    // changes.
    if (!impl_->schemasLidos || impl_->pastaSchemasLida != opcoes_.pastaSchemas) {
        impl_->schemas.clear();
        std::error_code ec;
        if (!opcoes_.pastaSchemas.empty() && fs::is_directory(opcoes_.pastaSchemas, ec)) {
            // The error_code forms do not throw; a failure ends the loop and keeps the names
            // gathered so far.
            for (fs::directory_iterator it(opcoes_.pastaSchemas, ec), fim; !ec && it != fim; it.increment(ec)) {
                std::string nome = it->path().filename().string();
                if (Maiusculas(it->path().extension().string()) == ".XSD") impl_->schemas.push_back(nome);
            }
        }
        impl_->pastaSchemasLida = opcoes_.pastaSchemas;
        impl_->schemasLidos = true;
    }
    if (impl_->schemas.empty())
        throw EFiscalError("Nenhum arquivo de Schema encontrado na pasta: \n" + opcoes_.pastaSchemas);
    std::string base = Maiusculas(schema + "_v");
    std::string exato = base + Versao2(versao) + ".XSD";
    double melhor = 0;
    for (const auto& nome : impl_->schemas) {
        std::string n = Maiusculas(nome);
        if (n == exato) return versao;
        // The 4 is the length of ".XSD". From "nfe_v3.10.xsd" the base "NFE_V" and the extension
        // are cut off, leaving "3.10"; the size test demands at least one character between them.
        if (!IniciaCom(n, base) || n.size() <= base.size() + 4) continue;
        double num = 0;
        if (LerNumero(n.substr(base.size(), n.size() - base.size() - 4), num) && num <= versao + 1e-9 && num > melhor)
            melhor = num;
    }
    return melhor;
}

std::string NFeServicos::LerURLDeParams(const std::string& modelo, const std::string& uf, TpAmb ambiente,
                                        const std::string& chave, double versao) {
    return Procurar(modelo, uf, ambiente, chave, versao).url;
}

ServicoEncontrado NFeServicos::Procurar(const std::string& modelo, const std::string& autoridade, TpAmb ambiente,
                                        const std::string& servico, double versao) {
    if (Trim(modelo).empty()) throw EFiscalError("ModeloDFe não pode ser vazio");
    if (Trim(autoridade).empty()) throw EFiscalError("UF não pode ser vazia");
    if (!impl_->carregado) {
        std::string arquivo = ArquivoEmUso();
        // ArquivoEmUso also returns an empty path for the fixed text, so the flag has to be tested
        // before the path.
        if (impl_->usarTextoFixo) {
            Carregar(impl_->ini, impl_->textoFixo, NomeTabela);
        } else if (!arquivo.empty()) {
            std::ifstream f(arquivo, std::ios::binary);
            std::stringstream ss;
            ss << f.rdbuf();
            // A failed open shows here. An empty file sets the fail state on ss, not on f, and so
            // is not reported by this test.
            if (!f) throw EFiscalError("Erro ao ler o arquivo de serviços \"" + arquivo + "\"");
            Carregar(impl_->ini, ss.str(), arquivo);
        } else {
            Carregar(impl_->ini, kNFeServicosEmbutido, NomeTabela);
        }
        // Set only after a successful load, so a lookup after a failed one tries again.
        impl_->carregado = true;
    }

    // Model "NFCe", authority "RS" and production give "NFCe_RS_P"; every other environment value
    // gives "H".
    std::string secao = Trim(modelo) + "_" + Trim(autoridade) + "_" + (ambiente == TpAmb::taProducao ? "P" : "H");
    std::set<std::string> visitadas;
    ServicoEncontrado r;
    for (;;) {
        if (!impl_->SecaoExiste(secao))
            throw EFiscalError("Sessão " + Aspas(secao) + ", não encontrada no arquivo " + Aspas(NomeTabela));
        // Section names ignore case in the table, so the visited ones are compared in capitals.
        // Without this check two sections whose "Usar" name each other would loop forever.
        if (!visitadas.insert(Maiusculas(secao)).second)
            throw EFiscalError("Redirecionamento circular detectado: Sessão " + Aspas(secao) + " no arquivo " +
                               Aspas(NomeTabela));
        double achada = versao;
        r.url = impl_->Buscar(secao, servico, versao, achada);
        if (!r.url.empty()) {
            r.versao = achada;
            double ignorada = 0;
            std::string wsdl = impl_->Valor(secao, "WSDL");
            // The SOAP strings are taken through the section that held the URL, which after a
            // redirect is not the first one. Their search starts again from the requested version,
            // and the version it finds is discarded. A named section that does not exist leaves
            // the string empty.
            if (!wsdl.empty() && impl_->SecaoExiste(wsdl)) r.soapNamespace = impl_->Buscar(wsdl, servico, versao, ignorada);
            std::string soap = impl_->Valor(secao, "SoapAction");
            if (!soap.empty() && impl_->SecaoExiste(soap)) r.soapAction = impl_->Buscar(soap, servico, versao, ignorada);
            break;
        }
        std::string usar = impl_->Valor(secao, "Usar");
        if (usar.empty())
            throw EFiscalError("URL para o serviço " + Aspas(servico) + " não encontrada na sessão " + Aspas(secao) +
                               " no arquivo " + Aspas(NomeTabela));
        // The value is used as a full section name, with model and environment included, so
        // nothing is appended to it.
        secao = usar;
    }
    return r;
}


}  // namespace tkavlo::fiscal
