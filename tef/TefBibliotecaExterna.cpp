/*
 * Turns a vendor's shared library into an ordinary backend: it picks the file, loads it, finds the
 * C entry point and asks it for an object. That object is wrapped together with its QLibrary, and
 * the wrapper passes each call straight through. A failure at any step throws TefError, so the
 * caller never receives null.
 */
#include "TefBibliotecaExterna.h"
#include "device/TefError.h"

#include "settings/InstallFolder.h"

#include <QLibrary>

namespace tkavlo::tef {

namespace {

// Keeps the library loaded for as long as the backend it made lives.
class BackendCarregado : public TefBackend {
public:
    BackendCarregado(std::unique_ptr<QLibrary> lib, TefBackend *b) : m_lib(std::move(lib)), m_b(b) {}
    // The vendor object's destructor is code inside the library, so it is destroyed here, while
    // m_lib still exists.
    ~BackendCarregado() override { m_b.reset(); }
    void inicializar(const TTEFConfiguracao &c, TefHost &h) override { m_b->inicializar(c, h); }
    void desinicializar() override { m_b->desinicializar(); }
    TTEFResposta executar(const TTEFRequisicao &r, TefHost &h) override { return m_b->executar(r, h); }
    void resolver(const TTEFResposta &r, bool c, TefHost &h) override { m_b->resolver(r, c, h); }
    TTEFResposta cancelar(const TTEFResposta &r, TefHost &h) override { return m_b->cancelar(r, h); }
    void exibirMensagemPinPad(const QString &m) override { m_b->exibirMensagemPinPad(m); }
    QString obterDadoPinPad(TTEFDadoPinPad d, int ms, TefHost &h) override { return m_b->obterDadoPinPad(d, ms, h); }

private:
    std::unique_ptr<QLibrary> m_lib; // declared first: unloaded last
    std::unique_ptr<TefBackend> m_b;
};

} // namespace

// Any model other than tefApiPayGoWeb gets the CliSiTEF names, so callers must pass one of those
// two. A variable that is set but empty counts as unset. The file's existence is not checked here;
// a wrong path shows up when loading.
QString arquivoBibliotecaExterna(TTEFAPIModelo modelo)
{
    const bool payGo = modelo == tefApiPayGoWeb;
    const QString env = qEnvironmentVariable(payGo ? "TKAVLO_TEF_LIB_PAYGOWEB" : "TKAVLO_TEF_LIB_CLISITEF");
    if (!env.isEmpty())
        return env;
    return InstallFolder::file(payGo ? QStringLiteral("TEF/libtkavlo-tef-paygoweb.so")
                                     : QStringLiteral("TEF/libtkavlo-tef-clisitef.so"));
}

std::unique_ptr<TefBackend> carregarBibliotecaExterna(TTEFAPIModelo modelo)
{
    const QString arquivo = arquivoBibliotecaExterna(modelo);
    auto lib = std::make_unique<QLibrary>(arquivo);
    if (!lib->load())
        throw TefError(QStringLiteral("Biblioteca TEF não carregada: %1\r\n%2").arg(arquivo, lib->errorString()));
    // resolve returns an untyped function pointer, so the cast relies on the library exporting
    // exactly the signature in TefBackend.h.
    auto criar = reinterpret_cast<TkavloTefCriarBackend>(lib->resolve(kTefBackendSimbolo));
    if (!criar)
        throw TefError(QStringLiteral("A biblioteca TEF %1 não exporta %2").arg(arquivo, QLatin1String(kTefBackendSimbolo)));
    TefBackend *b = criar(kTefBackendVersao);
    if (!b)
        throw TefError(QStringLiteral("A biblioteca TEF %1 recusou a versão %2").arg(arquivo).arg(kTefBackendVersao));
    // Ownership of the raw pointer passes to the wrapper, which deletes it.
    return std::make_unique<BackendCarregado>(std::move(lib), b);
}

} // namespace tkavlo::tef
