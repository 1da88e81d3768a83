/*
 * Replaces files so that an interrupted write leaves the target untouched, and clears away what
 * such writes leave behind. The content goes to a hidden temporary file beside the target, is
 * flushed to disk and only then renamed over it; the folder is flushed last so that the new name
 * is durable too. The temporary name carries the writer's pid, which the clean-up reads back to
 * spare files whose writer still runs. Its layout is shared by the writing and the parsing code,
 * so both must change together.
 */
#include "core/arquivo.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace tkavlo::fiscal {

namespace {

// ".<name>.<pid>.XXXXXX.tmp": hidden, unique per process and call, and the pid tells the
// start-up clean-up whether the writer may still be running.
constexpr std::string_view kSufixo = ".tmp";

[[noreturn]] void falhar(int erro, const std::string& oque) { throw std::system_error(erro, std::generic_category(), oque); }

// Owns one descriptor and closes it on scope exit; copying is deleted because two owners would
// close the same number twice.
class Descritor {
public:
    explicit Descritor(int fd) : fd_(fd) {}
    ~Descritor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    int get() const { return fd_; }
    // Closes early so that the caller sees the error the destructor drops; -1 then keeps the
    // destructor from closing a number that may already be in use again.
    int fechar() {
        const int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

void escreverTudo(int fd, std::string_view conteudo, const std::string& nome) {
    const char* p = conteudo.data();
    std::size_t resta = conteudo.size();
    while (resta > 0) {
        // A write may take only part of the data, so the loop advances by the count returned; one
        // interrupted by a signal is tried again.
        const ssize_t n = ::write(fd, p, resta);
        if (n < 0) {
            if (errno == EINTR) continue;
            falhar(errno, nome);
        }
        p += n;
        resta -= static_cast<std::size_t>(n);
    }
}

void sincronizarPasta(const fs::path& pasta) {
    Descritor d(::open(pasta.empty() ? "." : pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d.get() < 0) falhar(errno, pasta.string());
    // EINVAL is tolerated because some file systems do not support fsync on a folder.
    if (::fsync(d.get()) != 0 && errno != EINVAL) falhar(errno, pasta.string());
}

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists under
// another user. Zero and negative values are refused because kill reads them as process groups.
bool processoVivo(long pid) {
    if (pid <= 0) return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

void GravarArquivoDuravel(const fs::path& arquivo, std::string_view conteudo) {
    const fs::path pasta = arquivo.parent_path();
    if (!pasta.empty()) {
        std::error_code ec;
        fs::create_directories(pasta, ec);
        if (ec) throw std::system_error(ec, pasta.string());
    }
    std::string modelo =
        (pasta / ("." + arquivo.filename().string() + "." + std::to_string(::getpid()) + ".XXXXXX")).string();
    modelo += kSufixo;
    // The six X are replaced in place, so modelo holds the real name only after this call.
    Descritor fd(::mkostemps(modelo.data(), static_cast<int>(kSufixo.size()), O_CLOEXEC));
    if (fd.get() < 0) falhar(errno, arquivo.string());
    const fs::path temporario = modelo;
    try {
        // mkstemp creates 0600; the documents and PDFs are read by the rest of the suite.
        if (::fchmod(fd.get(), 0644) != 0) falhar(errno, arquivo.string());
        escreverTudo(fd.get(), conteudo, arquivo.string());
        // Must come before the rename: otherwise a crash could leave the target's name on
        // incomplete content.
        if (::fsync(fd.get()) != 0) falhar(errno, arquivo.string());
        if (fd.fechar() != 0) falhar(errno, arquivo.string());
        if (::rename(temporario.c_str(), arquivo.c_str()) != 0) falhar(errno, arquivo.string());
    } catch (...) {
        ::unlink(temporario.c_str());
        throw;
    }
    // Outside the try because the temporary file no longer exists under its own name; a failure
    // here raises with the new content already in place.
    sincronizarPasta(pasta);
}

bool TemporarioAbandonado(const fs::path& arquivo) {
    const std::string nome = arquivo.filename().string();
    if (!nome.ends_with(kSufixo)) return false;
    if (nome.ends_with(".xml.tmp") && !nome.starts_with(".")) return true;  // fixed name of older versions
    // ".<name>.<pid>.XXXXXX.tmp"
    if (!nome.starts_with(".") || nome.size() < 1 + 1 + 1 + 1 + 1 + 6 + kSufixo.size()) return false;
    const std::string semSufixo = nome.substr(0, nome.size() - kSufixo.size());
    const std::size_t pontoAleatorio = semSufixo.rfind('.');
    if (pontoAleatorio == std::string::npos || semSufixo.size() - pontoAleatorio - 1 != 6) return false;
    // For ".nota.xml.4312.a1B2c3.tmp" the last two dots enclose "4312"; searching from the right
    // lets the file name contain dots itself.
    const std::size_t pontoPid = semSufixo.rfind('.', pontoAleatorio - 1);
    if (pontoPid == std::string::npos || pontoPid == 0) return false;
    const std::string pid = semSufixo.substr(pontoPid + 1, pontoAleatorio - pontoPid - 1);
    if (pid.empty() || pid.size() > 10 || pid.find_first_not_of("0123456789") != std::string::npos) return false;
    // If another process has since taken the same pid, the file counts as still in use and stays.
    return !processoVivo(std::strtol(pid.c_str(), nullptr, 10));
}

std::size_t RemoverTemporariosAbandonados(const fs::path& pasta,
                                          const std::function<bool(const fs::path&)>& descer) {
    std::size_t removidos = 0;
    std::error_code ec;
    fs::recursive_directory_iterator it(pasta, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator fim; !ec && it != fim; it.increment(ec)) {
        std::error_code ecTipo;
        if (descer && it->is_directory(ecTipo) && !descer(it->path())) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ecTipo) || !TemporarioAbandonado(it->path())) continue;
        // Separate from ec, so a file that cannot be removed does not end the walk.
        std::error_code ecRemover;
        if (fs::remove(it->path(), ecRemover)) ++removidos;
    }
    return removidos;
}

}  // namespace tkavlo::fiscal
