/*
 * Looks up web service addresses by model, state, environment, service and version, in the
 * compiled-in table, in text given by the test and in a NFeServicos.ini file. A lookup finds the
 * section, such as NFCe_RS_P, follows its Usar line when the key is not there, and picks a
 * version. Service lookups also consult the schema folder, so the options must point to a real
 * one. The last test goes through NFeEngine to show that changing the installation folder changes
 * both services and QR Code addresses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/erro.hpp"
#include "engine.hpp"
#include "services/nfe_servicos.hpp"

using namespace tkavlo::fiscal;
namespace fs = std::filesystem;

namespace {
// Production is fixed here, so the sections named in the expected messages end in _P. Other
// exception types are not caught and fail the test.
std::string Erro(NFeServicos& s, const std::string& modelo, const std::string& uf, const std::string& servico) {
    try {
        s.LerServicoDeParams(modelo, uf, TpAmb::taProducao, servico, 4.00);
    } catch (const EFiscalError& e) {
        return e.what();
    }
    return "sem erro";
}

NFeServicos ComSchemas() {
    NFeServicos::Opcoes o;
    o.pastaSchemas = TKAVLO_SCHEMAS_SOURCE;
    // A folder that does not exist keeps a NFeServicos.ini beside the program from replacing the
    // compiled-in table.
    o.pastaPrograma = "/nonexistent";
    return NFeServicos(o);
}
}  // namespace

TEST(NFeServicos, TabelaEmbutidaCobreTodosOsEstadosEAmbientes) {
    NFeServicos s = ComSchemas();
    const char* ufs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                         "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    // 27 states x 2 environments x 6 services make 324 service lookups, plus two consumer
    // addresses for each state and environment.
    for (const char* uf : ufs)
        for (TpAmb a : {TpAmb::taProducao, TpAmb::taHomologacao}) {
            for (const char* sv : {"NFeAutorizacao", "NFeRetAutorizacao", "NfeConsultaProtocolo", "NfeStatusServico",
                                   "RecepcaoEvento", "NfeInutilizacao"}) {
                ServicoEncontrado r = s.LerServicoDeParams("NFCe", uf, a, sv, 4.00);
                EXPECT_EQ(r.url.rfind("https://", 0), 0u) << uf << " " << sv;
                EXPECT_FALSE(r.soapNamespace.empty()) << uf << " " << sv;
            }
            EXPECT_FALSE(s.LerURLDeParams("NFCe", uf, a, "URL-QRCode", 2.00).empty()) << uf;
            EXPECT_FALSE(s.LerURLDeParams("NFCe", uf, a, "URL-ConsultaNFCe", 2.00).empty()) << uf;
        }
    // delegation: AC is served by SVRS; the key's case is ignored
    EXPECT_EQ(s.LerServicoDeParams("NFCe", "AC", TpAmb::taProducao, "nfeautorizacao", 4.00).url,
              s.LerServicoDeParams("NFCe", "SVRS", TpAmb::taProducao, "NFeAutorizacao", 4.00).url);
    // events: the schema folder holds envEvento_v1.00 only
    EXPECT_DOUBLE_EQ(s.LerServicoDeParams("NFCe", "RS", TpAmb::taProducao, "RecepcaoEvento", 4.00).versao, 1.00);
}

TEST(NFeServicos, BuscaDeVersaoEDelegacao) {
    NFeServicos s = ComSchemas();
    // XX passes on to YY, and YY to ZZ. The keys cover an address without a version, versions
    // below and above the one asked for, and a key with an empty value.
    s.DefinirTexto(R"(
; comentário
[NFCe_XX_P]
Usar=NFCe_YY_P
URL-QRCode=http://sem-versao
[NFCe_YY_P]
NFeAutorizacao_3.10=http://v310
NFeAutorizacao_4.50=http://v450
NFeStatusServico_4.00=
Usar=NFCe_ZZ_P
[NFCe_ZZ_P]
NfeStatusServico_4.00=http://status
)");
    // For 4.00 the entry 4.50 is too new, so 3.10 is taken, and the result reports the version
    // found rather than the one requested.
    ServicoEncontrado r = s.LerServicoDeParams("NFCe", "XX", TpAmb::taProducao, "NFeAutorizacao", 4.00);
    EXPECT_EQ(r.url, "http://v310");
    EXPECT_DOUBLE_EQ(r.versao, 3.10);
    // The empty entry in YY counts as not found, so the search moves on to ZZ.
    EXPECT_EQ(s.LerServicoDeParams("NFCe", "XX", TpAmb::taProducao, "NfeStatusServico", 4.00).url, "http://status");
    // A key without a version suffix serves when no versioned one exists.
    EXPECT_EQ(s.LerURLDeParams("NFCe", "XX", TpAmb::taProducao, "URL-QRCode", 2.00), "http://sem-versao");
}

TEST(NFeServicos, MensagensDeFalha) {
    NFeServicos s;
    // AA and BB point at each other, CC points at a section that does not exist, and DD has the
    // key with no address.
    s.DefinirTexto("[NFCe_AA_P]\nUsar=NFCe_BB_P\n[NFCe_BB_P]\nUsar=NFCe_AA_P\n[NFCe_CC_P]\nUsar=NFCe_NN_P\n"
                   "[NFCe_DD_P]\nNFeAutorizacao_4.00=\n");
    // The section named is the one reached for the second time: AA, BB, then AA again.
    EXPECT_EQ(Erro(s, "NFCe", "AA", "NFeAutorizacao"),
              "Redirecionamento circular detectado: Sessão \"NFCe_AA_P\" no arquivo \"NFeServicos\"");
    EXPECT_EQ(Erro(s, "NFCe", "CC", "NFeAutorizacao"), "Sessão \"NFCe_NN_P\", não encontrada no arquivo \"NFeServicos\"");
    EXPECT_EQ(Erro(s, "NFCe", "DD", "NFeAutorizacao"),
              "URL para o serviço \"NFeAutorizacao\" não encontrada na sessão \"NFCe_DD_P\" no arquivo \"NFeServicos\"");
    EXPECT_EQ(Erro(s, "", "DD", "X"), "ModeloDFe não pode ser vazio");
    // A UF made of blanks is treated as empty.
    EXPECT_EQ(Erro(s, "NFCe", " ", "X"), "UF não pode ser vazia");
}

TEST(NFeServicos, PastaDeSchemasVaziaOuAusente) {
    fs::path vazia = fs::temp_directory_path() / "tkavlo_schemas_vazia";
    fs::create_directories(vazia);
    // An existing empty folder and a missing one must give the same message, with the folder on
    // its second line.
    for (std::string pasta : {vazia.string(), std::string("/nao/existe")}) {
        NFeServicos::Opcoes o;
        o.pastaSchemas = pasta;
        o.pastaPrograma = "/nonexistent";
        NFeServicos s(o);
        EXPECT_EQ(Erro(s, "NFCe", "RS", "NFeAutorizacao"), "Nenhum arquivo de Schema encontrado na pasta: \n" + pasta);
    }
}

TEST(NFeServicos, ArquivoAoLadoDoProgramaSubstituiATabela) {
    fs::path pasta = fs::temp_directory_path() / "tkavlo_servicos_override";
    fs::create_directories(pasta);
    std::ofstream(pasta / "NFeServicos.ini") << "[NFCe_RS_H]\nNFeAutorizacao_4.00=https://127.0.0.1:8443/aut\n";
    NFeServicos::Opcoes o;
    o.pastaPrograma = pasta.string();
    o.pastaSchemas = TKAVLO_SCHEMAS_SOURCE;
    NFeServicos s(o);
    EXPECT_EQ(s.LerServicoDeParams("NFCe", "RS", TpAmb::taHomologacao, "NFeAutorizacao", 4.00).url,
              "https://127.0.0.1:8443/aut");
    // SP is in the compiled-in table, yet it is not found: the file replaces the whole table and
    // is not merged with it.
    EXPECT_EQ(Erro(s, "NFCe", "SP", "NFeAutorizacao"), "Sessão \"NFCe_SP_P\", não encontrada no arquivo \"NFeServicos\"");
    fs::remove_all(pasta);
}

TEST(NFeServicos, MotorUsaAPastaDeInstalacao) {
    fs::path home = fs::temp_directory_path() / "tkavlo_home_servicos";
    fs::create_directories(home / "Schemas");
    // One schema file is enough for the version lookup below. Overwriting lets the test run again
    // after a run that stopped before its cleanup.
    fs::copy_file(fs::path(TKAVLO_SCHEMAS_SOURCE) / "nfe_v4.00.xsd", home / "Schemas" / "nfe_v4.00.xsd",
                  fs::copy_options::overwrite_existing);
    std::ofstream(home / "NFeServicos.ini") << "[NFCe_RS_H]\nNFeAutorizacao_4.00=https://127.0.0.1:8443/aut\n"
                                               "URL-QRCode_2.00=https://127.0.0.1:8443/qr\n";
    NFeEngine eng;
    EXPECT_EQ(eng.QRCode().GetURLConsultaNFCe(43, TpAmb::taHomologacao, 4.00).empty(), false);  // compiled-in table
    // Set after the engine has already answered from the compiled-in table, so the lookups below
    // also prove that an earlier load is not kept.
    eng.Configuracoes.pastaInstalacao = home.string();
    EXPECT_EQ(eng.Configuracoes.PastaSchemas(), (home / "Schemas").string());
    EXPECT_EQ(eng.Servicos().LerServicoDeParams("NFCe", "RS", TpAmb::taHomologacao, "NFeAutorizacao", 4.00).url,
              "https://127.0.0.1:8443/aut");
    // The digest may be empty because the key has emission type 1, online, whose parameters do not
    // include it.
    std::string qr = eng.QRCode().GetURLQRCode(43, TpAmb::taHomologacao, "43230111222333000181650010000001241000123457",
                                               "", DataHora::De(2023, 1, 15), Decimal4(1), Decimal4(0), "", 4.00);
    EXPECT_EQ(qr.rfind("https://127.0.0.1:8443/qr?p=4323", 0), 0u) << qr;
    fs::remove_all(home);
}
