/*
 * Runs card payments over one backend, keeping a list of answers that is mirrored to
 * respostas.json in the work folder. Inicializar comes first: it builds the backend, reads the
 * stored answers and settles those still pending, while operations called without a backend throw
 * TefError. Each operation sends a request, stores the answer if it must be kept, and settles it
 * through resolver, the one place that confirms or reverses a pending transaction. The backend
 * calls back through the TefHost overrides at the end, which forward to the Quando... events.
 */
#include "TTEFAPI.h"
#include "TefBibliotecaExterna.h"
#include "device/TefError.h"
#include "TefSimulador.h"

#include "settings/InstallFolder.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace tkavlo::tef {

namespace {
// The factory is a function-local static, so it is built on first use and shared by all engines in
// the process.
TTEFAPI::FabricaBackend &fabrica()
{
    static TTEFAPI::FabricaBackend f;
    return f;
}
} // namespace

void TTEFAPI::definirFabricaBackend(FabricaBackend f) { fabrica() = std::move(f); }

TTEFAPI::TTEFAPI() = default;

// The backend is shut down explicitly before the unique_ptr member deletes it. After
// DesInicializar the pointer is null and nothing is left to do.
TTEFAPI::~TTEFAPI()
{
    if (m_backend)
        m_backend->desinicializar();
}

QString TTEFAPI::diretorio() const
{
    return DiretorioTrabalho.isEmpty() ? InstallFolder::file(QStringLiteral("TEF")) : DiretorioTrabalho;
}

QString TTEFAPI::arquivoRespostas() const { return diretorio() + QStringLiteral("/respostas.json"); }

void TTEFAPI::gravarRespostas() const { m_respostas.gravar(arquivoRespostas()); }

// These six events are called without a null test, and calling an empty std::function throws
// std::bad_function_call, so starting is refused unless all are set. QuandoGravarLog and the two
// QuandoFinalizar... events are optional and tested where they are used.
void TTEFAPI::exigirEventos() const
{
    const bool todos = QuandoExibirMensagem && QuandoExibirQRCode && QuandoEsperarOperacao && QuandoPerguntarCampo
                       && QuandoPerguntarMenu && QuandoDetectarTransacaoPendente;
    if (!todos)
        throw TefError(QStringLiteral("Eventos obrigatórios do TEF não foram atribuídos"));
}

void TTEFAPI::Inicializar()
{
    if (m_backend)
        return;
    exigirEventos();
    std::unique_ptr<TefBackend> novo;
    // A registered factory gets the first say, whatever the model. If it returns null, the switch
    // below picks the backend, so a factory can replace some models and leave others alone.
    if (fabrica())
        novo = fabrica()(Modelo);
    if (!novo) {
        switch (Modelo) {
        case tefApiNenhum:
            throw TefError(QStringLiteral("Nenhum Gerenciador TEF selecionado"));
        case tefApiSimulador:
            novo = std::make_unique<TefSimulador>();
            break;
        case tefApiPayGoWeb:
        case tefApiCliSiTEF:
            novo = carregarBibliotecaExterna(Modelo);
            break;
        }
    }
    if (!QDir().mkpath(diretorio()))
        throw TefError(QStringLiteral("Não foi possível criar a pasta de trabalho do TEF \"%1\"").arg(diretorio()));
    TTEFConfiguracao config{diretorio(), DadosAutomacao, DadosEstabelecimento, ExibicaoQRCode};
    novo->inicializar(config, *this);
    // The backend is adopted only after it has started: if inicializar throws, m_backend stays
    // null and Inicializar can be tried again. It must be set before the pending answers are
    // handled, since resolver reaches it through backend().
    m_backend = std::move(novo);
    log(QStringLiteral("TEF inicializado: ") + nomesModelosTEF().value(Modelo));
    m_respostas.ler(arquivoRespostas());
    tratarPendentesInicializacao();
}

void TTEFAPI::DesInicializar()
{
    if (!m_backend)
        return;
    m_backend->desinicializar();
    m_backend.reset();
}

TefBackend &TTEFAPI::backend()
{
    if (!m_backend)
        throw TefError(QStringLiteral("TEF não inicializado"));
    return *m_backend;
}

// The startup setting is looked at first: tefpiNaoFazerNada leaves everything pending, and
// tefpiCancelarEstornar reverses even when TratamentoTransacaoPendente says tefpenConfirmar.
// Otherwise TratamentoTransacaoPendente decides between reversing, confirming and asking the
// program.
void TTEFAPI::tratarPendentesInicializacao()
{
    if (TratamentoTransacaoInicializacao == tefpiNaoFazerNada)
        return;
    for (int i = 0; i < m_respostas.Count(); ++i) {
        if (!m_respostas.Items(i).pendente())
            continue;
        if (TratamentoTransacaoInicializacao == tefpiCancelarEstornar || TratamentoTransacaoPendente == tefpenEstornar) {
            resolver(i, tefstsErroDiverso);
        } else if (TratamentoTransacaoPendente == tefpenConfirmar) {
            resolver(i, tefstsSucessoAutomatico);
        } else {
            // The index is valid only while the event runs, which is when the handler may call
            // ResolverTransacaoPendente. It goes back to -1 on an exception too, so a later call
            // cannot settle the wrong entry. If the handler settles nothing, the transaction stays
            // pending.
            m_pendenteEmAnalise = i;
            try {
                QuandoDetectarTransacaoPendente(m_respostas.Items(i), QStringLiteral("Transação Pendente"));
            } catch (...) {
                m_pendenteEmAnalise = -1;
                throw;
            }
            m_pendenteEmAnalise = -1;
        }
    }
}

// Does nothing unless the entry is pending, so callers may pass any valid index and a second call
// sends nothing to the network.
void TTEFAPI::resolver(int indice, TTEFStatusTransacao status)
{
    TTEFResposta &r = m_respostas.Items(indice);
    if (!r.pendente())
        return;
    const bool confirmar = statusSucesso(status);
    backend().resolver(r, confirmar, *this);
    // The flags change only after the backend has returned. If it throws, the entry is still
    // pending and can be settled later. A success status gives CNFEnviado true and Estornada
    // false; any other gives the opposite.
    r.CNFEnviado = confirmar;
    r.Estornada = !confirmar;
    log(QStringLiteral("%1 transação NSU %2").arg(confirmar ? QStringLiteral("Confirmada") : QStringLiteral("Estornada"), r.NSU));
    gravarRespostas();
    const TTEFResposta copia = r; // the handler may clear the list
    if (QuandoFinalizarTransacao)
        QuandoFinalizarTransacao(copia, status);
}

bool TTEFAPI::EfetuarPagamento(const QString &identificacao, double valor, TTEFModalidadePagamento modalidade,
                               int cartoes, TTEFModalidadeFinanciamento financiamento, int parcelas,
                               const QDate &dataPreDatado)
{
    TTEFRequisicao req;
    req.Header = QStringLiteral("CRT");
    req.ID = identificacao;
    req.Valor = valor;
    req.Modalidade = modalidade;
    req.Cartoes = cartoes;
    req.Financiamento = financiamento;
    req.Parcelas = parcelas;
    req.DataPreDatado = dataPreDatado;
    m_ultima = backend().executar(req, *this);
    // The header and ID are set again on the answer, whatever the backend filled in, because
    // CancelarOuEstornarTransacoesDiretorioTrabalho selects payments by "CRT".
    m_ultima.Header = QStringLiteral("CRT");
    m_ultima.ID = identificacao;
    // Only approved payments enter the list. A refused one is reported through
    // QuandoFinalizarOperacao alone.
    if (m_ultima.Sucesso && m_ultima.TransacaoAprovada) {
        m_respostas.Add(m_ultima);
        // Saved before the confirmation is sent, so a crash in between leaves the transaction on
        // disk as pending for the next Inicializar.
        gravarRespostas();
        if (m_ultima.Confirmar && ConfirmarTransacaoAutomaticamente) {
            resolver(m_respostas.Count() - 1, tefstsSucessoAutomatico);
            // resolver changed the entry in the list, not m_ultima, so the copy is taken again to
            // carry the new flags to the event.
            m_ultima = m_respostas.Items(m_respostas.Count() - 1);
        }
    }
    if (QuandoFinalizarOperacao)
        QuandoFinalizarOperacao(m_ultima);
    return m_ultima.Sucesso;
}

bool TTEFAPI::EfetuarAdministrativa(TTEFOperacao operacao)
{
    TTEFRequisicao req;
    req.Header = QStringLiteral("ADM");
    req.Operacao = operacao;
    m_ultima = backend().executar(req, *this);
    m_ultima.Header = QStringLiteral("ADM");
    if (m_ultima.Sucesso) {
        // The answer names a cancelled transaction, so the stored original is marked as reversed.
        // No finalisation code is passed, so network and NSU alone identify it.
        if (!m_ultima.NSUTransacaoCancelada.isEmpty()) {
            const int original = m_respostas.AcharTransacao(m_ultima.Rede, m_ultima.NSUTransacaoCancelada);
            if (original >= 0)
                m_respostas.Items(original).Estornada = true;
        }
        // An administrative answer is kept only if it has a receipt or awaits confirmation; a
        // plain report leaves no entry.
        if (!m_ultima.ImagemComprovante1aVia.isEmpty() || !m_ultima.ImagemComprovante2aVia.isEmpty()
            || m_ultima.Confirmar) {
            m_respostas.Add(m_ultima);
            gravarRespostas();
            if (m_ultima.Confirmar && ConfirmarTransacaoAutomaticamente) {
                resolver(m_respostas.Count() - 1, tefstsSucessoAutomatico);
                m_ultima = m_respostas.Items(m_respostas.Count() - 1);
            }
        }
        // resolver raises this event for answers that need confirmation, so it is raised here only
        // for those that do not.
        if (!m_ultima.Confirmar && QuandoFinalizarTransacao)
            QuandoFinalizarTransacao(m_ultima, tefstsSucessoAutomatico);
    }
    if (QuandoFinalizarOperacao)
        QuandoFinalizarOperacao(m_ultima);
    return m_ultima.Sucesso;
}

void TTEFAPI::FinalizarTransacao(const QString &rede, const QString &nsu, TTEFStatusTransacao status,
                                 const QString &finalizacao)
{
    const int i = m_respostas.AcharTransacao(rede, nsu, finalizacao);
    if (i < 0)
        throw TefError(QStringLiteral("Transação TEF [%1] não foi Localizada.").arg(nsu));
    resolver(i, status);
}

void TTEFAPI::FinalizarTransacao(TTEFStatusTransacao status)
{
    FinalizarTransacao(m_ultima.Rede, m_ultima.NSU, status, m_ultima.Finalizacao);
}

void TTEFAPI::ResolverTransacaoPendente(TTEFStatusTransacao status)
{
    if (m_pendenteEmAnalise < 0)
        throw TefError(QStringLiteral("Nenhuma transação pendente em análise"));
    resolver(m_pendenteEmAnalise, status);
}

// Settled entries need no filter here, since resolver skips them.
void TTEFAPI::FinalizarTransacoesPendentes(TTEFStatusTransacao status)
{
    for (int i = 0; i < m_respostas.Count(); ++i)
        resolver(i, status);
}

// Walks the payments only, leaving "ADM" entries and those already reversed. A pending payment is
// reversed, a confirmed one needs a new cancellation operation, and one that is neither is
// skipped.
void TTEFAPI::CancelarOuEstornarTransacoesDiretorioTrabalho()
{
    for (int i = 0; i < m_respostas.Count(); ++i) {
        TTEFResposta &r = m_respostas.Items(i);
        if (r.Estornada || r.Header != QLatin1String("CRT"))
            continue;
        if (r.pendente()) {
            resolver(i, tefstsErroDiverso);
            continue;
        }
        if (!r.CNFEnviado)
            continue;
        TTEFResposta cnc = backend().cancelar(r, *this);
        cnc.Header = QStringLiteral("CNC");
        m_respostas.Items(i).Estornada = true;
        log(QStringLiteral("Cancelada transação NSU %1").arg(cnc.NSUTransacaoCancelada));
        gravarRespostas();
        if (QuandoFinalizarTransacao)
            QuandoFinalizarTransacao(cnc, cnc.Sucesso ? tefstsSucessoAutomatico : tefstsErroDiverso);
    }
}

void TTEFAPI::LimparRespostasTEF()
{
    // A transaction still waiting for its confirmation stays: it is the
    // engine's business until it is confirmed or reversed.
    TRespostasTEF restantes;
    for (int i = 0; i < m_respostas.Count(); ++i)
        if (m_respostas.Items(i).pendente())
            restantes.Add(m_respostas.Items(i));
    m_respostas = restantes;
    // Without a backend the file is left alone: before Inicializar reads it, it may hold pending
    // transactions that this list does not know about, and writing would erase them.
    if (m_backend)
        gravarRespostas();
}

void TTEFAPI::ExibirMensagemPinPad(const QString &mensagem) { backend().exibirMensagemPinPad(mensagem); }

QString TTEFAPI::ObterDadoPinPad(TTEFDadoPinPad dado, int milissegundos)
{
    return backend().obterDadoPinPad(dado, milissegundos, *this);
}

// A handler that returns true takes the line over; false lets it go to the file as well. An empty
// ArqLOG turns the file off.
void TTEFAPI::log(const QString &linha)
{
    if (QuandoGravarLog && QuandoGravarLog(linha))
        return;
    if (ArqLOG.isEmpty())
        return;
    // A name without a slash goes in the work folder: "tef.log" with DiretorioTrabalho "/dados"
    // becomes "/dados/tef.log". A name with a slash, such as "./tef.log", is used as it stands.
    QFile f(ArqLOG.contains(QLatin1Char('/')) ? ArqLOG : diretorio() + QLatin1Char('/') + ArqLOG);
    if (f.open(QIODevice::Append | QIODevice::Text))
        QTextStream(&f) << QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss.zzz - "))
                        << linha << '\n';
}

void TTEFAPI::exibirMensagem(const QString &mensagem, TTEFTerminal terminal, int milissegundos)
{
    QuandoExibirMensagem(mensagem, terminal, milissegundos);
}

void TTEFAPI::exibirQRCode(const QString &dados) { QuandoExibirQRCode(dados); }

bool TTEFAPI::esperar(TTEFOperacaoAPI operacao)
{
    // Starts as false, so a handler that leaves it untouched lets the wait go on.
    bool cancelar = false;
    QuandoEsperarOperacao(operacao, cancelar);
    return cancelar;
}

bool TTEFAPI::perguntarCampo(const TDefinicaoCampo &campo, QString &resposta)
{
    bool validado = false, cancelado = false;
    QuandoPerguntarCampo(campo, resposta, validado, cancelado);
    return !cancelado;
}

int TTEFAPI::perguntarMenu(const QString &titulo, const QStringList &opcoes)
{
    // A handler that chooses nothing leaves -1, which the backend reads as cancel.
    int item = -1;
    QuandoPerguntarMenu(titulo, opcoes, item);
    return item;
}

} // namespace tkavlo::tef
