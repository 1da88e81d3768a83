#pragma once
#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

// Names and values exchanged with the card-payment engine.
namespace tkavlo::tef {

enum TTEFAPIModelo { tefApiNenhum, tefApiPayGoWeb, tefApiCliSiTEF, tefApiSimulador };
QStringList nomesModelosTEF();

enum TTEFStatusTransacao {
    tefstsSucessoAutomatico, tefstsSucessoManual, tefstsErroImpressao,
    tefstsErroDispesador, tefstsErroEnergia, tefstsErroDiverso
};
inline bool statusSucesso(TTEFStatusTransacao s) { return s == tefstsSucessoAutomatico || s == tefstsSucessoManual; }

enum TTEFTratamentoPendente { tefpenConfirmar, tefpenEstornar, tefpenPerguntar };
enum TTEFTratamentoInicializacao { tefpiNaoFazerNada, tefpiProcessarPendentes, tefpiCancelarEstornar };
enum TTEFExibicaoQRCode { qrapiNaoSuportado, qrapiAuto, qrapiExibirPinPad, qrapiExibirAplicacao };
enum TTEFModalidadePagamento { tefmpNaoDefinido, tefmpCartao, tefmpCheque, tefmpCarteiraVirtual };
enum TTEFTipoCartao { teftcNaoDefinido = 0, teftcCredito = 1, teftcDebito = 2 };
enum TTEFModalidadeFinanciamento { tefmfNaoDefinido, tefmfAVista, tefmfParceladoEmissor, tefmfParceladoEstabelecimento };
enum TTEFOperacao { tefopAdministrativo, tefopTesteComunicacao };
enum TTEFParceladoPor { parcNenhum, parcADM, parcLoja };
QString nomeParceladoPor(TTEFParceladoPor p);
enum TTEFDadoPinPad { dpCPF };

enum TTEFTerminal { telaTodas, telaOperador, telaCliente };
enum TTEFOperacaoAPI {
    opapiFluxoAPI, opapiAguardaUsuario, opapiPinPad, opapiPinPadLerCartao,
    opapiPinPadDigitacao, opapiRemoveCartao, opapiLeituraQRCode
};
QString nomeOperacaoAPI(TTEFOperacaoAPI op);

enum TTEFTipoEntrada { tedTodos, tedNumerico, tedAlfabetico, tedAlfaNum, tedApenasLeitura };

struct TDefinicaoCampo {
    QString TituloPergunta;
    QString MascaraDeCaptura; // "@" stands for one typed character
    TTEFTipoEntrada TipoDeEntrada = tedTodos;
    int TamanhoMinimo = 0;
    int TamanhoMaximo = 0;
    QString ValorInicial;
    bool OcultarDadosDigitados = false;
};

struct TDadosAutomacao {
    bool AutoAtendimento = false;
    bool ImprimeViaClienteReduzida = false;
    bool SuportaDesconto = true;
    bool SuportaSaque = true;
    QString NomeSoftwareHouse;
    QString CNPJSoftwareHouse;
    QString NomeAplicacao;
    QString VersaoAplicacao;
};

struct TDadosEstabelecimento {
    QString RazaoSocial;
    QString CNPJ;
};

// The answer of one card transaction or operation.
struct TTEFResposta {
    QString Header;            // "CRT" payment, "CNC" cancellation, "ADM" administrative
    QString ID;                // identifier given by the automation (the operation number)
    bool Sucesso = false;
    bool TransacaoAprovada = false;
    QString NSU;
    QString NSUTransacaoCancelada;
    QString Rede;
    QString Finalizacao;       // the network's code for confirming or reversing
    double ValorTotal = 0;
    double Saque = 0;
    double Desconto = 0;
    struct { QString CNPJCredenciadora; } NFCeSAT;
    bool Confirmar = false;    // the transaction needs a confirmation
    bool CNFEnviado = false;   // the confirmation was sent
    bool Estornada = false;    // reversed or cancelled: needs nothing more
    QString TextoEspecialOperador;
    QStringList ImagemComprovante1aVia; // customer copy
    QStringList ImagemComprovante2aVia; // establishment copy
    int QtdParcelas = 0;
    TTEFParceladoPor ParceladoPor = parcNenhum;
    bool Credito = false;
    bool Debito = false;
    QMap<int, QString> Informacoes; // vendor information items (PayGo Web: 50 = PWINFO_REQNUM)

    bool pendente() const { return Confirmar && !CNFEnviado && !Estornada; }
};

} // namespace tkavlo::tef
