/*
 * Turns two tab-separated texts into maps and answers lookups by code with pointers into them.
 * Each map is built on the first lookup that needs it and is not changed afterwards, so a returned
 * pointer stays good until static destruction at program exit. Both builders share one line
 * splitter and read columns by position, so the column order of the texts must match the indexes
 * used here.
 */
#include "reforma/tabelas.hpp"

#include <map>
#include <sstream>
#include <vector>

namespace tkavlo::fiscal::reforma {

extern const char* const kTabelaClassTrib;
extern const char* const kTabelaCst;

namespace {

std::vector<std::vector<std::string>> linhas(const char* texto) {
    std::vector<std::vector<std::string>> r;
    std::istringstream in(texto);
    std::string linha;
    bool cabecalho = true;
    while (std::getline(in, linha)) {
        // getline cuts at the line feed only. With CRLF text the carriage return would stay on the
        // last field, and "1\r" would not count as "1" in um.
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        if (linha.empty()) continue;
        if (cabecalho) {
            cabecalho = false;
            continue;
        }
        std::vector<std::string> campos;
        std::istringstream l(linha);
        std::string campo;
        while (std::getline(l, campo, '\t')) campos.push_back(campo);
        // getline yields nothing after a final tab: "a\tb\t" gives two fields. The empty third is
        // added here so that the size checks below count it.
        if (linha.back() == '\t') campos.emplace_back();
        r.push_back(std::move(campos));
    }
    return r;
}

bool um(const std::vector<std::string>& c, std::size_t i) { return i < c.size() && c[i] == "1"; }

Decimal4 percentual(const std::vector<std::string>& c, std::size_t i) {
    // A missing column and a text that Ler does not accept both give the default Decimal4.
    return i < c.size() ? Decimal4::Ler(c[i]).value_or(Decimal4()) : Decimal4();
}

const std::map<std::string, ClassificacaoTributaria>& classificacoes() {
    static const std::map<std::string, ClassificacaoTributaria> tabela = [] {
        std::map<std::string, ClassificacaoTributaria> t;
        // CST cClassTrib pRedIBS pRedCBS ind_gTribRegular ind_gCredPresOper ind_gMonoPadrao
        // ind_gMonoReten ind_gMonoRet ind_gMonoDif ind_gEstornoCred dIniVig dFimVig indNFe indNFCe
        for (const auto& c : linhas(kTabelaClassTrib)) {
            // The highest index read is 14, so a shorter row is skipped whole instead of being
            // half filled.
            if (c.size() < 15) continue;
            ClassificacaoTributaria k;
            k.cst = c[0];
            k.cClassTrib = c[1];
            k.pRedIBS = percentual(c, 2);
            k.pRedCBS = percentual(c, 3);
            k.tribRegular = um(c, 4);
            k.credPresOper = um(c, 5);
            // Any one of the four single-phase indicators sets the flag; which of them it was is
            // not kept.
            k.monofasia = um(c, 6) || um(c, 7) || um(c, 8) || um(c, 9);
            k.estornoCred = um(c, 10);
            k.nfe = um(c, 13);
            k.nfce = um(c, 14);
            // emplace does not overwrite, so the first row wins when a code is repeated.
            t.emplace(k.cClassTrib, k);
        }
        return t;
    }();
    return tabela;
}

const std::map<std::string, CstIbsCbs>& csts() {
    static const std::map<std::string, CstIbsCbs> tabela = [] {
        std::map<std::string, CstIbsCbs> t;
        for (const auto& c : linhas(kTabelaCst)) {
            if (c.size() < 9) continue;
            CstIbsCbs k;
            k.cst = c[0];
            k.gIBSCBS = um(c, 1);
            k.gIBSCBSMono = um(c, 2);
            k.gRed = um(c, 3);
            k.gDif = um(c, 4);
            k.gTransfCred = um(c, 5);
            k.gCredPresIBSZFM = um(c, 6);
            k.gAjusteCompet = um(c, 7);
            k.redutorBC = um(c, 8);
            t.emplace(k.cst, k);
        }
        return t;
    }();
    return tabela;
}

}  // namespace

const ClassificacaoTributaria* BuscarClassificacao(const std::string& cClassTrib) {
    auto it = classificacoes().find(cClassTrib);
    return it == classificacoes().end() ? nullptr : &it->second;
}

const CstIbsCbs* BuscarCst(const std::string& cst) {
    auto it = csts().find(cst);
    return it == csts().end() ? nullptr : &it->second;
}

}  // namespace tkavlo::fiscal::reforma
