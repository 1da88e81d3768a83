// The durable writer and the start-up removal of what a killed writer left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "core/arquivo.hpp"

using namespace tkavlo::fiscal;
namespace fs = std::filesystem;

namespace {

// The pid keeps parallel runs of the tests apart, and the removal clears what an earlier run with
// the same pid may have left. Each test needs its own nome, or it would wipe another's folder
// within the same process.
fs::path pastaNova(const std::string& nome) {
    fs::path p = fs::temp_directory_path() / ("tkavlo-arquivo-" + nome + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string ler(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Lists folders as well as files, hidden ones included, relative to pasta. A forgotten temporary
// therefore shows up in a comparison of the whole set.
std::set<std::string> nomes(const fs::path& pasta) {
    std::set<std::string> r;
    for (const auto& e : fs::recursive_directory_iterator(pasta)) r.insert(fs::relative(e.path(), pasta).string());
    return r;
}

// The pid of a process that has ended.
long pidEncerrado() {
    const pid_t filho = ::fork();
    // _exit skips the exit handlers and buffer flushes inherited from the parent, which would
    // otherwise repeat the test's pending output.
    if (filho == 0) ::_exit(0);
    int status = 0;
    ::waitpid(filho, &status, 0);
    // The child has been reaped by now. Without the wait it would stay a zombie, whose pid still
    // counts as existing.
    return filho;
}

}  // namespace

TEST(ArquivoDuravel, SubstituiInteiroSemDeixarTemporarios) {
    const fs::path pasta = pastaNova("grava");
    const fs::path arquivo = pasta / "202601" / "NFCe" / "chave-nfe.xml";  // folders created
    GravarArquivoDuravel(arquivo, "primeiro");
    // The second content is much longer than the first and must replace it whole, neither appended
    // nor cut short.
    GravarArquivoDuravel(arquivo, std::string(100000, 'x'));
    EXPECT_EQ(ler(arquivo), std::string(100000, 'x'));
    EXPECT_EQ(nomes(pasta), (std::set<std::string>{"202601", "202601/NFCe", "202601/NFCe/chave-nfe.xml"}));

    // A target that cannot be replaced (a folder) fails with the reason and leaves nothing.
    fs::create_directories(pasta / "ocupado");
    EXPECT_THROW(GravarArquivoDuravel(pasta / "ocupado", "x"), std::system_error);
    EXPECT_EQ(nomes(pasta).count("ocupado"), 1u);
    // Three entries from the first half plus the folder itself; a fifth would be a temporary left
    // by the failed write.
    EXPECT_EQ(nomes(pasta).size(), 4u);
    fs::remove_all(pasta);
}

// The removable names start with a dot and end in the writer's pid, six characters and .tmp, and
// that pid must have ended. The one exception is the fixed -pro-lot.xml.tmp name. The cases kept
// each miss one condition, such as a live pid, a pid with a letter in it or a suffix of five
// characters.
TEST(ArquivoDuravel, RemoveSoOsTemporariosDeProcessosEncerrados) {
    const fs::path pasta = pastaNova("sobras");
    const std::string morto = std::to_string(pidEncerrado());
    const std::string vivo = std::to_string(::getpid());
    struct Caso {
        std::string nome;
        bool removido;
    } casos[] = {
        {".chave-nfe.xml." + morto + ".a1B2c3.tmp", true},
        {"202601/.1-env-lot.xml." + morto + ".zzzzzz.tmp", true},
        {"202601/NFCe/.chave-nfe.pdf." + morto + ".Q9q9Q9.tmp", true},
        {"202601/1-pro-lot.xml.tmp", true},                         // fixed name of older versions
        {".chave-nfe.xml." + vivo + ".a1B2c3.tmp", false},          // being written right now
        {"202601/chave-nfe.xml", false},
        {"202601/anotacoes.tmp", false},                            // not the till's
        {".chave-nfe.xml.12x4.a1B2c3.tmp", false},
        {".chave-nfe.xml." + morto + ".curto.tmp", false},
    };
    for (const auto& c : casos) {
        fs::create_directories((pasta / c.nome).parent_path());
        std::ofstream(pasta / c.nome) << "parcial";
    }
    EXPECT_EQ(RemoverTemporariosAbandonados(pasta), 4u);
    for (const auto& c : casos) EXPECT_EQ(fs::exists(pasta / c.nome), !c.removido) << c.nome;
    // A folder that does not exist counts as nothing to remove and raises no error.
    EXPECT_EQ(RemoverTemporariosAbandonados(pasta / "nao-existe"), 0u);
    fs::remove_all(pasta);
}
