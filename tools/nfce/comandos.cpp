#include "comandos.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "core/erro.hpp"
#include "core/texto.hpp"
#include "engine.hpp"
#include "key/chave.hpp"
#include "schema/validador.hpp"

namespace fs = std::filesystem;
using namespace tkavlo::fiscal;

namespace nfce {

namespace {

std::string PastaInstalacao() {
    if (const char* h = std::getenv("TKAVLO_HOME"); h && *h) return h;
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : ".") / ".local/share/travek/tKavlo").string();
}

std::string Valor(const Opcoes& o, const std::string& nome) {
    auto it = o.valores.find(nome);
    return it == o.valores.end() ? std::string() : it->second;
}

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

const char* Ambiente(TpAmb a) { return a == TpAmb::taProducao ? "1 - Produção" : "2 - Homologação"; }

std::string Dinheiro(Decimal4 v) { return v.Formatar(2); }

}  // namespace

int ChaveValidar(const Opcoes& o) {
    if (o.argumentos.size() != 1) {
        std::cerr << "Informe a chave de acesso.\n";
        return 2;
    }
    std::string motivo = MotivoChaveInvalida(o.argumentos[0]);
    if (motivo.empty()) {
        std::cout << "Chave válida\n";
        return 0;
    }
    std::cout << "Chave inválida: " << motivo << "\n";
    return 1;
}

int QRCode(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    Configurar(e, o);
    if (!e.NotasFiscais.LoadFromFile(arquivo)) {
        std::cerr << "Nenhuma NF-e encontrada no arquivo " << arquivo << "\n";
        return 1;
    }
    const NFe& n = e.NotasFiscais[0].NFe;
    std::string qr = n.infNFeSupl.qrCode, url = n.infNFeSupl.urlChave;
    if (!Valor(o, "csc").empty() || !Valor(o, "idcsc").empty()) {
        e.Configuracoes.Geral.SetCSC(Valor(o, "csc"));
        e.Configuracoes.Geral.SetIdCSC(Valor(o, "idcsc"));
        std::string destino = !n.dest.idEstrangeiro.empty() ? n.dest.idEstrangeiro : SomenteNumeros(n.dest.CNPJCPF);
        QRCodeNFCe q = e.QRCode();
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

int Validar(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    Configurar(e, o);
    if (!e.NotasFiscais.LoadFromFile(arquivo)) {
        std::cerr << "Nenhuma NF-e encontrada no arquivo " << arquivo << "\n";
        return 1;
    }
    int r = 0;
    for (std::size_t i = 0; i < e.NotasFiscais.Count(); ++i) {
        NotaFiscal& nf = e.NotasFiscais[i];
        std::vector<std::string> erros = ValidarNFeSchema(nf.XMLOriginal(), e.Configuracoes.PastaSchemas());
        std::string rotulo = e.NotasFiscais.Count() > 1 ? "Documento " + std::to_string(i + 1) + ": " : "";
        if (erros.empty()) {
            std::cout << rotulo << "Documento válido\n";
            continue;
        }
        r = 1;
        std::cout << rotulo << "Documento inválido (" << erros.size() << " erro(s) de Schema):\n";
        for (const auto& m : erros) std::cout << "  " << m << "\n";
    }
    return r;
}

int Mostrar(const Opcoes& o) {
    std::string arquivo;
    if (!Arquivo(o, arquivo)) return 2;
    NFeEngine e;
    if (!e.NotasFiscais.LoadFromFile(arquivo)) {
        std::cerr << "Nenhuma NF-e encontrada no arquivo " << arquivo << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < e.NotasFiscais.Count(); ++i) {
        const NFe& n = e.NotasFiscais[i].NFe;
        if (i > 0) std::cout << "\n";
        std::cout << "Chave:        " << SomenteNumeros(n.infNFe.ID) << "\n"
                  << "Modelo/Série: " << n.ide.modelo << " / " << n.ide.serie << "   Número: " << n.ide.nNF << "\n"
                  << "Emissão:      " << (n.ide.dEmi.Vazia() ? "" : n.ide.dEmi.FormatarDataHoraTZ())
                  << "   Ambiente: " << Ambiente(n.ide.tpAmb)
                  << "   Emissão " << (n.ide.tpEmis == TpEmis::teOffLine ? "offline (9)" : "normal") << "\n"
                  << "Emitente:     " << n.emit.CNPJCPF << " " << n.emit.xNome << " (" << n.emit.EnderEmit.xMun << "/"
                  << n.emit.EnderEmit.UF << ")\n";
        if (!n.dest.CNPJCPF.empty() || !n.dest.idEstrangeiro.empty())
            std::cout << "Destinatário: " << (n.dest.CNPJCPF.empty() ? n.dest.idEstrangeiro : n.dest.CNPJCPF) << " "
                      << n.dest.xNome << "\n";
        std::cout << "Itens:\n";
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
        std::cout << "Assinado:     " << (n.signature.DigestValue.empty() ? "não" : "sim") << "\n";
        if (!n.procNFe.nProt.empty())
            std::cout << "Protocolo:    " << n.procNFe.nProt << " em " << n.procNFe.dhRecbto.FormatarDataHoraTZ() << " - "
                      << n.procNFe.cStat << " " << n.procNFe.xMotivo << "\n";
        if (!n.infNFeSupl.qrCode.empty()) std::cout << "QR-Code:      " << n.infNFeSupl.qrCode << "\n";
    }
    return 0;
}

}  // namespace nfce
