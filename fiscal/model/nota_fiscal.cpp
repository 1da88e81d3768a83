/*
 * Turns the document model into XML text and a file on disk, and reads files or strings back into
 * models. GerarXML runs the writer over NFe and hands the text to SetXMLOriginal, which sets
 * xmlOriginal_ and xmlAssinado_ together; GravarXML then writes xmlOriginal_, generating it first
 * when it is empty. Loading goes through Carregar, which parses every piece before it adds the
 * first item. canonico_ holds offsets into xmlOriginal_, so the two must change together.
 */
#include "model/nota_fiscal.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/arquivo.hpp"
#include "core/erro.hpp"
#include "core/texto.hpp"
#include "key/chave.hpp"
#include "xml/nfe_reader.hpp"
#include "xml/nfe_writer.hpp"

namespace fs = std::filesystem;

namespace tkavlo::fiscal {

namespace {
std::string Dig(int v, int largura) { return PadEsquerda(std::to_string(v), static_cast<std::size_t>(largura)); }
}  // namespace

// The defaults are copied once, so a later change of the configuration does not reach these
// fields. cfg_ itself stays a reference that is read again at generation and save, so the
// configuration must outlive the document.
NotaFiscal::NotaFiscal(const Configuracoes& cfg, NFeEngine* engine) : cfg_(cfg), engine_(engine) {
    Ide& i = NFe.ide;
    i.modelo = static_cast<int>(cfg.Geral.modeloDF);
    i.tpNF = 1;
    i.indPag = 0;
    i.verProc = "NFeEngine";
    i.tpAmb = cfg.Geral.ambiente;
    i.tpEmis = cfg.Geral.formaEmissao;
    i.tpImp = i.modelo == 65 ? 4 : 1;
    NFe.infNFe.versao = cfg.Geral.versaoDF;
    NFe.emit.EnderEmit.cPais = 1058;
    NFe.emit.EnderEmit.xPais = "BRASIL";
    NFe.emit.EnderEmit.nro = "SEM NUMERO";
    NFe.dest.EnderDest.cPais = 1058;
    NFe.dest.EnderDest.xPais = "BRASIL";
}

void NotaFiscal::SetXMLOriginal(std::string xml) {
    // The offsets belong to the former text. Clearing them makes AssinarInfNFe parse the new text,
    // unless GerarXML sets them again.
    canonico_ = {};
    // An XML declaration is only valid at the very start, so leading blanks are dropped. A text of
    // blanks alone becomes empty, which makes GravarXML generate a new one.
    std::size_t ini = xml.find_first_not_of(" \t\r\n");
    if (ini == std::string::npos) {
        xmlOriginal_.clear();
    } else if (xml.compare(ini, 5, "<?xml") == 0) {
        xmlOriginal_ = xml.substr(ini);
    } else {
        xmlOriginal_ = kDeclaracaoUtf8 + xml.substr(ini);
    }
    // signed when a Signature element (any prefix) is present
    bool assinado = false;
    const char* base = xmlOriginal_.data();
    const char* fim = base + xmlOriginal_.size();
    for (const char* p = base; !assinado && p < fim;) {
        const void* achado = memmem(p, static_cast<std::size_t>(fim - p), "Signature", 9);
        if (!achado) break;
        const char* a = static_cast<const char*>(achado);
        // Only an element name counts: "<Signature " and "<ds:Signature>" match, while
        // "<SignatureValue>" fails on the character after the name. The tests against base and fim
        // come first, so that a[-1] and a[9] stay inside the text.
        assinado = a > base && (a[-1] == '<' || a[-1] == ':') && a + 9 < fim && (a[9] == '>' || a[9] == ' ');
        p = a + 9;
    }
    xmlAssinado_ = assinado ? xmlOriginal_ : std::string();
}

std::string NotaFiscal::GerarXML() {
    // Taken before the writer runs, because generation can change the Id and the file name depends
    // on it.
    std::string idAnterior = NFe.infNFe.ID;
    NFeXmlWriter w(NFe, cfg_.Gerador);
    std::string xml = w.GerarXml();
    Alertas.clear();
    for (const auto& a : w.Alertas()) Alertas += a + "\n";
    const std::size_t tamanho = xml.size();
    SetXMLOriginal(std::move(xml));
    canonico_ = w.Canonico();
    // SetXMLOriginal put the declaration in front: the offsets move by its length.
    if (canonico_.valido && xmlOriginal_.size() >= tamanho) {
        // With the 38-character declaration, a writer text of 5000 bytes becomes 5038, so an
        // offset of 100 moves to 138.
        canonico_.inicio += xmlOriginal_.size() - tamanho;
        canonico_.fim += xmlOriginal_.size() - tamanho;
    } else {
        canonico_ = {};
    }
    // A document without a file name stays without one until GravarXML. Otherwise the name is
    // rebuilt from the new key, replacing any name chosen by the caller.
    if (!NomeArq.empty() && NFe.infNFe.ID != idAnterior)
        NomeArq = CalcularNomeArquivoCompleto("", fs::path(NomeArq).parent_path().string());
    return xmlOriginal_;
}

std::string NotaFiscal::PastaDocumentos() const {
    const ConfigArquivos& a = cfg_.Arquivos;
    fs::path pasta = !a.pathNFe.empty() ? fs::path(a.pathNFe) : fs::path(a.PastaSalvar());
    std::vector<TipoPasta> ordem = a.ordenacaoPath;
    if (ordem.empty()) ordem = {TipoPasta::tpCNPJ, TipoPasta::tpIE, TipoPasta::tpModelo, TipoPasta::tpData, TipoPasta::tpLiteral};
    // Without emissaoPathNFe, or with an empty emission date, the folder follows the clock, so
    // calls on different days can give different folders.
    DataHora data = a.emissaoPathNFe && !NFe.ide.dEmi.Vazia() ? NFe.ide.dEmi : DataHora::Agora();
    std::string literal = NFe.ide.modelo == 65 ? "NFCe" : "NFe";
    for (TipoPasta t : ordem) {
        switch (t) {
            case TipoPasta::tpCNPJ:
                if (a.separarPorCNPJ && !SomenteAlfanumericos(NFe.emit.CNPJCPF).empty()) pasta /= SomenteAlfanumericos(NFe.emit.CNPJCPF);
                break;
            case TipoPasta::tpIE:
                if (a.separarPorIE && !SomenteNumeros(NFe.emit.IE).empty()) pasta /= SomenteNumeros(NFe.emit.IE);
                break;
            case TipoPasta::tpModelo:
                if (a.separarPorModelo) pasta /= literal;
                break;
            case TipoPasta::tpData:
                if (a.separarPorAno) pasta /= Dig(data.ano, 4);
                // Below a year folder the month stands alone, as in 2025/11. Without one it
                // carries the year, as in 202511, so that the same month of two years does not
                // share a folder.
                if (a.separarPorMes) pasta /= a.separarPorAno ? Dig(data.mes, 2) : Dig(data.ano, 4) + Dig(data.mes, 2);
                if (a.separarPorDia) pasta /= Dig(data.dia, 2);
                break;
            case TipoPasta::tpLiteral: {
                // A path ending in a slash has an empty file name. Its parent is the same folder
                // without the slash, so "/docs/NFe/" is seen as ending in "NFe" and the literal is
                // not added twice.
                fs::path limpa = pasta.has_filename() ? pasta : pasta.parent_path();
                if (a.adicionarLiteral && limpa.filename().string() != literal) pasta /= literal;
                break;
            }
        }
    }
    return pasta.string();
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(const std::string& nomeArquivo, const std::string& pasta) const {
    std::string nome = Trim(nomeArquivo);
    if (nome.empty()) {
        // The key is needed only for the default name, so a document without a valid Id can still
        // be saved under a name given by the caller.
        std::string chave = ChaveDe(NFe.infNFe.ID);
        if (chave.empty()) throw EFiscalError("ID Inválido. Impossível Salvar XML");
        nome = chave + "-nfe.xml";
    }
    // A name that already has a folder part is used as it is, and `pasta` is ignored.
    if (fs::path(nome).has_parent_path()) return nome;
    fs::path dir = Trim(pasta).empty() ? fs::path(PastaDocumentos()) : fs::path(Trim(pasta));
    return (dir / nome).string();
}

void GravarArquivoTexto(const std::string& caminho, std::string_view texto) {
    if (Trim(caminho).empty()) throw EFiscalError("Nome de arquivo não informado");
    try {
        GravarArquivoDuravel(caminho, texto);
    } catch (const std::system_error& e) {
        throw EFiscalError("Erro ao salvar.\n" + caminho + ": " + e.code().message());
    }
}

bool NotaFiscal::GravarXML(const std::string& nomeArquivo, const std::string& pasta) {
    // Only an empty text is generated here. Changes made to NFe after the last GerarXML are not in
    // the saved file unless GerarXML is called again.
    if (xmlOriginal_.empty()) GerarXML();
    NomeArq = CalcularNomeArquivoCompleto(nomeArquivo, pasta);
    // The edits below work on a copy, so xmlOriginal_ and the offsets in canonico_ stay in step.
    std::string texto = xmlOriginal_;
    // The search resumes at the same position because erasing moves the following text there.
    for (std::size_t p = texto.find("<-><->"); p != std::string::npos; p = texto.find("<-><->", p)) texto.erase(p, 6);
    if (texto.compare(0, 5, "<?xml") != 0) texto = kDeclaracaoUtf8 + texto;
    GravarArquivoTexto(NomeArq, texto);
    return true;
}

NotaFiscal& NotasFiscais::Add() {
    // Items are held by pointer, so the returned reference stays valid when the vector grows,
    // until Clear or the end of the collection.
    itens_.push_back(std::make_unique<NotaFiscal>(cfg_, engine_));
    return *itens_.back();
}

bool NotasFiscais::LoadFromFile(const std::string& caminho, bool gerarXML) {
    std::error_code ec;
    // With an error_code the check returns false instead of throwing a filesystem error, so the
    // caller gets EFiscalError here too.
    if (!fs::is_regular_file(caminho, ec)) throw EFiscalError("Arquivo não encontrado: " + caminho);
    // The size is checked before the content is read into memory. When it cannot be determined,
    // the limit is skipped and the read goes on.
    auto tamanho = fs::file_size(caminho, ec);
    if (!ec && tamanho > kTamanhoMaximoXml)
        throw EFiscalError("Arquivo XML muito grande (" + std::to_string(tamanho / (1024 * 1024)) +
                           " MB). O tamanho máximo aceito é de " + std::to_string(kTamanhoMaximoXml / (1024 * 1024)) + " MB");
    std::ifstream f(caminho, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    if (!f) throw EFiscalError("Erro ao ler o arquivo: " + caminho);
    return Carregar(ss.str(), caminho, gerarXML);
}

bool NotasFiscais::LoadFromString(std::string_view texto, bool gerarXML) { return Carregar(texto, "", gerarXML); }

bool NotasFiscais::Carregar(std::string_view bytes, const std::string& caminho, bool gerarXML) {
    std::string texto = PrepararTextoXml(bytes);
    // The cut relies on the prepared text beginning with exactly this declaration.
    std::vector<std::string> pecas = SepararDocumentos(std::string_view(texto).substr(std::strlen(kDeclaracaoUtf8)));
    std::vector<tkavlo::fiscal::NFe> modelos;
    modelos.reserve(pecas.size());
    // Every piece is parsed before Add is called, so an exception from LerNFe leaves the
    // collection as it was.
    for (const auto& p : pecas) modelos.push_back(LerNFe(p));
    for (std::size_t i = 0; i < pecas.size(); ++i) {
        NotaFiscal& nf = Add();
        nf.NFe = std::move(modelos[i]);
        nf.SetXMLOriginal(pecas[i]);
        nf.NomeArq = caminho;
        // This replaces the loaded text with the writer's. NomeArq is already set at this point,
        // so a changed Id also renames the file within its folder.
        if (gerarXML) nf.GerarXML();
    }
    return !pecas.empty();
}

}  // namespace tkavlo::fiscal
