/*
 * Plays a card network on the local machine: it asks the host the questions a payment or
 * cancellation needs and builds the answer, receipts included, without contacting a network.
 * inicializar must come first, since the script and NSU files are found through the configuration
 * it stores. executar sends a request to pagamento or administrativa by its header; pagamento
 * picks a script, lets it adjust the answer, and ends in falha or aprovar. aprovar draws the next
 * NSU from disk, so the numbering goes on across runs. An approved payment comes back awaiting
 * confirmation, and resolver then only logs the outcome.
 */
#include "TefSimulador.h"
#include "Dinheiro.h"
#include "device/TefError.h"

#include "settings/IniFile.h"

#include <QDateTime>
#include <QThread>

#include <cmath>

namespace tkavlo::tef {

namespace {
const QString kRede = QStringLiteral("REDE SIMULADA");
const QString kCnpjRede = QStringLiteral("11222333000181");

struct NomeRoteiro {
    const char *nome;
    TefSimulador::Roteiro roteiro;
    int centavos; // the cents that choose it; -1: only by name
};
// Serves both lookups, by name and by cents, and the first match wins, so a new row needs a name
// and a cents value not yet taken, or -1.
const NomeRoteiro kRoteiros[] = {
    {"APROVADA", TefSimulador::Roteiro::Aprovada, -1}, {"NEGADA", TefSimulador::Roteiro::Negada, 51},
    {"VALOR_MAIOR", TefSimulador::Roteiro::ValorMaior, 52}, {"SAQUE", TefSimulador::Roteiro::Saque, 53},
    {"DESCONTO", TefSimulador::Roteiro::Desconto, 54}, {"MENU", TefSimulador::Roteiro::Menu, 55},
    {"ESPERA", TefSimulador::Roteiro::Espera, 56}, {"QRCODE", TefSimulador::Roteiro::QRCode, 57},
};
} // namespace

// Only the cents matter: 10.51 becomes 1051 and then 51, which is Negada, while 10.00 gives 0,
// matches no row and falls through to Aprovada.
TefSimulador::Roteiro TefSimulador::roteiroPorValor(double valor)
{
    // Rounds before taking the remainder, because a double cannot hold many cent amounts exactly:
    // cutting 1051.99 down would give 51 and choose the wrong script.
    const int centavos = static_cast<int>(std::llround(valor * 100.0) % 100);
    for (const auto &r : kRoteiros)
        if (r.centavos == centavos)
            return r.roteiro;
    return Roteiro::Aprovada;
}

// Sets roteiro only on a match, so it must not be read after false. APROVADA can be named here
// too, which forces an approval even for an amount such as 10.51.
bool TefSimulador::roteiroPorNome(const QString &nome, Roteiro &roteiro)
{
    for (const auto &r : kRoteiros)
        if (nome.trimmed().compare(QLatin1String(r.nome), Qt::CaseInsensitive) == 0) {
            roteiro = r.roteiro;
            return true;
        }
    return false;
}

QString TefSimulador::arquivoRoteiro(const QString &diretorio) { return diretorio + QStringLiteral("/TEFSimulador.ini"); }

void TefSimulador::inicializar(const TTEFConfiguracao &config, TefHost &host)
{
    m_config = config;
    host.log(QStringLiteral("Simulador TEF: pasta %1").arg(config.DiretorioTrabalho));
}

TefSimulador::Roteiro TefSimulador::proximoRoteiro(double valor)
{
    const IniFile ini(arquivoRoteiro(m_config.DiretorioTrabalho));
    const QString nome = ini.readString(QStringLiteral("Roteiro"), QStringLiteral("Proximo"));
    Roteiro r;
    if (!nome.isEmpty() && roteiroPorNome(nome, r)) {
        // Emptying the key before the payment runs uses the name up even if that payment is then
        // refused or cancelled. A name not in the table stays in the file, and the cents decide.
        ini.writeString(QStringLiteral("Roteiro"), QStringLiteral("Proximo"), QString());
        return r;
    }
    return roteiroPorValor(valor);
}

// The counter has a file of its own, so rewriting the script file does not restart it. The new
// number is stored before it is returned: 41 on disk becomes 42 and gives "000042"; with no stored
// value the first is "000001".
QString TefSimulador::proximoNSU()
{
    const IniFile ini(m_config.DiretorioTrabalho + QStringLiteral("/simulador-estado.ini"));
    const int nsu = ini.readInteger(QStringLiteral("Estado"), QStringLiteral("NSU"), 0) + 1;
    ini.writeString(QStringLiteral("Estado"), QStringLiteral("NSU"), QString::number(nsu));
    return QStringLiteral("%1").arg(nsu, 6, 10, QLatin1Char('0'));
}

// Everything but the text keeps its default, so the answer is neither successful nor approved, and
// pendente() is false: there is nothing to confirm or reverse.
TTEFResposta TefSimulador::falha(const QString &texto)
{
    TTEFResposta r;
    r.TextoEspecialOperador = texto;
    return r;
}

// Set ValorTotal, Saque and Desconto before calling, since the receipts are printed from them. The
// NSU is drawn here, so refused and abandoned payments use up no number.
void TefSimulador::aprovar(TTEFResposta &r, const QString &titulo)
{
    r.Sucesso = true;
    r.TransacaoAprovada = true;
    r.Rede = kRede;
    r.NFCeSAT.CNPJCredenciadora = kCnpjRede;
    r.NSU = proximoNSU();
    r.Finalizacao = QStringLiteral("SIM") + r.NSU;
    // Makes pendente() true until the answer is confirmed or reversed; the cancellations switch it
    // off again after this call.
    r.Confirmar = true;
    r.TextoEspecialOperador = QStringLiteral("TRANSACAO APROVADA");
    r.Informacoes.insert(50, r.NSU);
    const QString data = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    // Builds one receipt copy; both copies share the same lines and time and differ in the closing
    // line. For NSU 000042 the AUT printed is 004200.
    const auto via = [&](const QString &qual) {
        QStringList l{QStringLiteral("SIMULADOR TEF - %1").arg(kRede), QStringLiteral("CNPJ: %1").arg(kCnpjRede), titulo,
                      QStringLiteral("VALOR: R$ %1").arg(formatoBr(r.ValorTotal)),
                      QStringLiteral("NSU: %1  AUT: %2").arg(r.NSU, r.NSU.right(4) + QStringLiteral("00")),
                      QStringLiteral("DATA: %1").arg(data)};
        if (r.Saque > 0)
            l << QStringLiteral("SAQUE: R$ %1").arg(formatoBr(r.Saque));
        if (r.Desconto > 0)
            l << QStringLiteral("DESCONTO: R$ %1").arg(formatoBr(r.Desconto));
        l << qual;
        return l;
    };
    r.ImagemComprovante1aVia = via(QStringLiteral("VIA CLIENTE"));
    if (!m_config.DadosAutomacao.ImprimeViaClienteReduzida)
        r.ImagemComprovante1aVia.prepend(m_config.DadosEstabelecimento.RazaoSocial);
    r.ImagemComprovante2aVia = via(QStringLiteral("VIA ESTABELECIMENTO"));
}

// Polls the host up to vezes times, 20 ms apart, and returns false as soon as the host reports
// that the operator gave up. Running out of rounds counts as the card having been read.
bool TefSimulador::esperarCartao(TTEFOperacaoAPI operacao, int vezes, TefHost &host)
{
    for (int i = 0; i < vezes; ++i) {
        if (host.esperar(operacao))
            return false;
        QThread::msleep(20);
    }
    return true;
}

TTEFResposta TefSimulador::executar(const TTEFRequisicao &req, TefHost &host)
{
    return req.Header == QLatin1String("ADM") ? administrativa(req, host) : pagamento(req, host);
}

TTEFResposta TefSimulador::pagamento(const TTEFRequisicao &req, TefHost &host)
{
    const Roteiro roteiro = proximoRoteiro(req.Valor);
    host.log(QStringLiteral("Simulador TEF: pagamento de %1").arg(formatoBr(req.Valor)));
    TTEFResposta r;
    r.ValorTotal = req.Valor;
    r.Debito = req.Cartoes == teftcDebito;
    // A cheque or wallet payment is therefore never marked as credit.
    r.Credito = !r.Debito && req.Modalidade == tefmpCartao;
    r.QtdParcelas = 1;
    QString titulo = r.Debito ? QStringLiteral("DEBITO A VISTA") : QStringLiteral("CREDITO A VISTA");
    if (req.Modalidade == tefmpCarteiraVirtual)
        titulo = QStringLiteral("CARTEIRA DIGITAL");
    else if (req.Modalidade == tefmpCheque)
        titulo = QStringLiteral("CHEQUE");

    host.exibirMensagem(QStringLiteral("INSIRA OU PASSE O CARTAO"), telaTodas, -1);
    switch (roteiro) {
    case Roteiro::Aprovada:
        break;
    case Roteiro::Negada:
        host.exibirMensagem(QString(), telaTodas, -1);
        return falha(QStringLiteral("TRANSACAO NEGADA"));
    case Roteiro::ValorMaior:
        // The network charges more than was asked: 10.52 comes back as 11.02, so the caller must
        // go by ValorTotal and not by the requested value.
        r.ValorTotal = arredonda2(req.Valor + 0.50);
        break;
    case Roteiro::Saque: {
        // Without support for cash withdrawal the script becomes a plain approval of the requested
        // value.
        if (!m_config.DadosAutomacao.SuportaSaque)
            break;
        TDefinicaoCampo campo;
        campo.TituloPergunta = QStringLiteral("VALOR DO SAQUE");
        campo.MascaraDeCaptura = QStringLiteral("@@@@@@,@@");
        campo.TipoDeEntrada = tedNumerico;
        QString resposta;
        if (!host.perguntarCampo(campo, resposta))
            return falha(QStringLiteral("OPERACAO CANCELADA"));
        r.Saque = resposta.toDouble();
        r.ValorTotal = arredonda2(req.Valor + r.Saque);
        break;
    }
    case Roteiro::Desconto:
        if (m_config.DadosAutomacao.SuportaDesconto) {
            r.Desconto = 1.00;
            // 10.54 comes back as 9.54, with the 1.00 reported in Desconto.
            r.ValorTotal = arredonda2(req.Valor - r.Desconto);
        }
        break;
    case Roteiro::Menu: {
        const int item = host.perguntarMenu(QStringLiteral("FORMA DE PAGAMENTO"),
                                            {QStringLiteral("1 - A Vista"), QStringLiteral("2 - Parcelado Loja"),
                                             QStringLiteral("3 - Parcelado ADM")});
        if (item < 0)
            return falha(QStringLiteral("OPERACAO CANCELADA"));
        // Item 0 is payment in full and keeps the single instalment set above; the other items ask
        // for a number.
        if (item > 0) {
            TDefinicaoCampo campo;
            campo.TituloPergunta = QStringLiteral("NUMERO DE PARCELAS");
            campo.TipoDeEntrada = tedNumerico;
            campo.TamanhoMinimo = 1;
            campo.TamanhoMaximo = 2;
            QString resposta;
            if (!host.perguntarCampo(campo, resposta))
                return falha(QStringLiteral("OPERACAO CANCELADA"));
            // Empty text, a zero or text that is not a number counts as one instalment.
            r.QtdParcelas = qMax(1, resposta.toInt());
            // The menu lists the shop before the administrator, the reverse of the enum, so the
            // item cannot simply be cast.
            r.ParceladoPor = item == 1 ? parcLoja : parcADM;
            titulo = QStringLiteral("CREDITO PARCELADO %1X").arg(r.QtdParcelas);
        }
        break;
    }
    case Roteiro::Espera:
        // Some five seconds for the card, unless the operator gives up first.
        if (!esperarCartao(opapiPinPadLerCartao, 250, host)) {
            host.exibirMensagem(QString(), telaTodas, -1);
            return falha(QStringLiteral("OPERACAO CANCELADA PELO OPERADOR"));
        }
        break;
    case Roteiro::QRCode:
        host.exibirQRCode(QStringLiteral("00020101021226SIMULADOR-TEF-PIX5204000053039865406%1")
                              .arg(req.Valor, 0, 'f', 2));
        // Ten rounds of 20 ms, so the code is accepted after about a fifth of a second unless the
        // operator gives up.
        if (!esperarCartao(opapiLeituraQRCode, 10, host)) {
            host.exibirQRCode(QString());
            return falha(QStringLiteral("OPERACAO CANCELADA PELO OPERADOR"));
        }
        // The code is taken off the screen here and on the cancelled path above, so it does not
        // outlive the payment.
        host.exibirQRCode(QString());
        titulo = QStringLiteral("CARTEIRA DIGITAL");
        break;
    }
    host.exibirMensagem(QString(), telaTodas, -1);
    aprovar(r, titulo);
    return r;
}

TTEFResposta TefSimulador::administrativa(const TTEFRequisicao &req, TefHost &host)
{
    TTEFResposta r;
    // A direct request for the communication test is answered without showing the menu.
    if (req.Operacao == tefopTesteComunicacao) {
        r.Sucesso = true;
        r.TextoEspecialOperador = QStringLiteral("TESTE DE COMUNICACAO OK");
        return r;
    }
    const int item = host.perguntarMenu(QStringLiteral("ADMINISTRATIVO"),
                                        {QStringLiteral("1 - Cancelamento de Transação"),
                                         QStringLiteral("2 - Teste de Comunicação")});
    if (item < 0)
        return falha(QStringLiteral("OPERACAO CANCELADA"));
    if (item == 1) {
        r.Sucesso = true;
        r.TextoEspecialOperador = QStringLiteral("TESTE DE COMUNICACAO OK");
        return r;
    }
    TDefinicaoCampo nsu;
    nsu.TituloPergunta = QStringLiteral("NSU DA TRANSACAO");
    nsu.TipoDeEntrada = tedNumerico;
    nsu.TamanhoMinimo = 1;
    nsu.TamanhoMaximo = 6;
    TDefinicaoCampo valor;
    valor.TituloPergunta = QStringLiteral("VALOR DA TRANSACAO");
    valor.MascaraDeCaptura = QStringLiteral("@.@@@,@@");
    valor.TipoDeEntrada = tedNumerico;
    QString textoNsu, textoValor;
    // The value is asked only if the NSU was given; giving up at either question ends the
    // operation before an NSU is drawn.
    if (!host.perguntarCampo(nsu, textoNsu) || !host.perguntarCampo(valor, textoValor))
        return falha(QStringLiteral("OPERACAO CANCELADA"));
    r.ValorTotal = textoValor.toDouble();
    aprovar(r, QStringLiteral("CANCELAMENTO"));
    // Pads to the width proximoNSU uses, so a typed 42 becomes 000042.
    r.NSUTransacaoCancelada = textoNsu.rightJustified(6, QLatin1Char('0'));
    // Must follow aprovar, which sets it to true; a cancellation is final and waits for no
    // confirmation.
    r.Confirmar = false;
    return r;
}

void TefSimulador::resolver(const TTEFResposta &resposta, bool confirmar, TefHost &host)
{
    host.log(QStringLiteral("Simulador TEF: %1 NSU %2").arg(confirmar ? QStringLiteral("CNF") : QStringLiteral("NCN"),
                                                            resposta.NSU));
}

// The cancellation gets an NSU of its own and names the cancelled sale in NSUTransacaoCancelada;
// the whole value is reversed.
TTEFResposta TefSimulador::cancelar(const TTEFResposta &confirmada, TefHost &host)
{
    TTEFResposta r;
    r.ValorTotal = confirmada.ValorTotal;
    aprovar(r, QStringLiteral("CANCELAMENTO"));
    r.Confirmar = false;
    r.NSUTransacaoCancelada = confirmada.NSU;
    host.log(QStringLiteral("Simulador TEF: CNC NSU %1").arg(confirmada.NSU));
    return r;
}

void TefSimulador::exibirMensagemPinPad(const QString &mensagem) { m_ultimaMensagemPinPad = mensagem; }

QString TefSimulador::obterDadoPinPad(TTEFDadoPinPad, int, TefHost &host)
{
    host.log(QStringLiteral("Simulador TEF: DIGITE O CPF NO PINPAD"));
    const IniFile ini(arquivoRoteiro(m_config.DiretorioTrabalho));
    const QString cpf = ini.readString(QStringLiteral("Roteiro"), QStringLiteral("CPF"));
    // An absent key gives a fixed number, and "-" lets a script play a customer who gives none.
    return cpf.isEmpty() ? QStringLiteral("12345678909") : (cpf == QLatin1String("-") ? QString() : cpf);
}

} // namespace tkavlo::tef
