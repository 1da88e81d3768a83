// The console's answers to the TEF engine's events.
#include "TFormPrincipal.h"
#include "Dinheiro.h"
#include "TFormMenuTEF.h"
#include "TefDialogos.h"

#include "receipt/QrCodeSimbolo.h"
#include "ui/Dialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPixmap>

namespace tkavlo::tef {

namespace {

// One pixel a module, black on white, with a quiet zone of two modules.
QImage imagemQRCode(const QString &dados)
{
    const receipt::QrCodeSimbolo qr(QChar(0xFEFF) + dados); // UTF-8 with byte-order mark
    // The quiet zone counts on both sides: a symbol of 21 modules gives an image of 25 by 25
    // pixels.
    const int margem = 2, lado = qr.modulos() + 2 * margem;
    QImage img(lado, lado, QImage::Format_Mono);
    // Index 1 is made white below, so the whole image starts white and only dark modules need
    // drawing; the margin is never touched.
    img.fill(1);
    img.setColor(0, qRgb(0, 0, 0));
    img.setColor(1, qRgb(255, 255, 255));
    // `l` is the row and `c` the column. setPixel takes x first, hence the swapped order; keeping
    // (l, c) there would transpose the symbol.
    for (int l = 0; l < qr.modulos(); ++l)
        for (int c = 0; c < qr.modulos(); ++c)
            if (qr.escuro(l, c))
                img.setPixel(c + margem, l + margem, 0);
    return img;
}

// The mask is looked at before the entry type, so a field with "R$" in its mask is currency even
// when declared alphabetic.
TTipoCampo tipoDoCampo(const TDefinicaoCampo &d)
{
    const QString &m = d.MascaraDeCaptura;
    // Has to come before the decimal test, because "@.@@@,@@" also contains "@,@@" and would
    // otherwise pass for a plain decimal.
    if (m.contains(QLatin1String("R$")) || m.contains(QLatin1String("@.@@@,@@")) || m.contains(QLatin1String("@@@@@@,@@")))
        return tcoCurrency;
    switch (d.TipoDeEntrada) {
    case tedNumerico:
        // A numeric field with mask "@@,@@" is decimal; with "@@@@" it is a whole number.
        return m.contains(QLatin1String("@,@@")) ? tcoDecimal : tcoNumeric;
    case tedAlfabetico:
        return tcoAlfa;
    case tedAlfaNum:
        return tcoAlfaNum;
    case tedApenasLeitura:
    case tedTodos:
        break;
    }
    return tcoString;
}

} // namespace

// The QR code and the output column take turns: showing one hides the other. Empty data means the
// code is no longer needed and brings the output back.
void TFormPrincipal::ExibirQRCode(const QString &dados)
{
    if (dados.isEmpty()) {
        pQRCode->hide();
        pSaida->show();
        return;
    }
    const QImage img = imagemQRCode(dados);
    // At most 300 pixels, but never less than one pixel a module. A 25-pixel image in a panel 640
    // wide is drawn at 300, and in one 250 wide at 250.
    const int lado = qMax(img.width(), qMin(pQRCode->width(), 300));
    // Fast transformation keeps the modules pure black and white; smoothing would blur their edges
    // into grey.
    pQRCode->setPixmap(QPixmap::fromImage(img.scaled(lado, lado, Qt::KeepAspectRatio, Qt::FastTransformation)));
    // Holds the width with the quiet zone, so a symbol of 21 modules is recorded as 25.
    pQRCode->setProperty("modulos", img.width());
    pSaida->hide();
    pQRCode->show();
}

// The handlers capture `this`; the engine is a member of the console, so they do not outlive it.
// They touch widgets and therefore must be called on the interface thread.
void TFormPrincipal::instalarEventosTEF()
{
    m_tef.QuandoGravarLog = [this](const QString &linha) {
        AdicionarLinhaLog(linha);
        return false; // the engine keeps its own log file too
    };

    m_tef.QuandoExibirMensagem = [this](const QString &mensagem, TTEFTerminal terminal, int ms) {
        const bool cliente = terminal == telaTodas || terminal == telaCliente;
        const bool operador = terminal == telaTodas || terminal == telaOperador;
        // Empty text clears the addressed panels, a negative time leaves the message standing in
        // them, and zero or more opens a dialog instead. An empty string and nullopt differ: for
        // telaCliente the customer's panel is cleared while the operator's gets nullopt and keeps
        // its text.
        if (mensagem.isEmpty()) {
            MensagemTEF(operador ? std::optional<QString>(QString()) : std::nullopt,
                        cliente ? std::optional<QString>(QString()) : std::nullopt);
        } else if (ms < 0) {
            MensagemTEF(operador ? std::optional<QString>(mensagem) : std::nullopt,
                        cliente ? std::optional<QString>(mensagem) : std::nullopt);
        } else {
            tefDialogos().mensagem(this, mensagem, ms);
        }
    };

    m_tef.QuandoExibirQRCode = [this](const QString &dados) {
        if (m_venda->Status != stsAguardandoTEF && m_venda->Status != stsOperacaoTEF)
            SetStatusVenda(stsAguardandoTEF);
        // Printing leaves the screen panels alone, and the empty data that ends a display prints
        // nothing.
        if (cbxQRCode->currentIndex() == 4) { // "Imprimir"
            if (!dados.isEmpty())
                ImprimirRelatorio(QStringLiteral("</ce><qrcode_largura>8</qrcode_largura><qrcode>") + dados
                                  + QStringLiteral("</qrcode></lf>"));
            return;
        }
        ExibirQRCode(dados);
    };

    m_tef.QuandoEsperarOperacao = [this](TTEFOperacaoAPI operacao, bool &cancelar) {
        AdicionarLinhaLog(QStringLiteral("QuandoEsperarOperacao: ") + nomeOperacaoAPI(operacao));
        // The request is cleared as it is handed to the engine, so one request cancels one wait
        // and not the next one too.
        if (m_cancelarEspera) {
            m_cancelarEspera = false;
            cancelar = true;
        } else if (m_venda->Status != stsAguardandoTEF) {
            SetStatusVenda(stsAguardandoTEF);
            // Cleared after the status change, so that nothing set during the switch cancels the
            // wait that is just beginning.
            m_cancelarEspera = false;
        }
        // The engine holds the interface thread while it waits, so events must be pumped here or
        // clicks and repaints would stall. A cancellation requested during this call is seen the
        // next time the handler runs.
        QCoreApplication::processEvents();
    };

    m_tef.QuandoPerguntarCampo = [this](const TDefinicaoCampo &d, QString &resposta, bool &validado, bool &cancelado) {
        AdicionarLinhaLog(QStringLiteral("QuandoPerguntarCampo: ") + d.TituloPergunta);
        TefDialogos::Campo c;
        c.titulo = d.TituloPergunta;
        c.tamanhoMaximo = d.TamanhoMaximo;
        c.tamanhoMinimo = d.TamanhoMinimo;
        c.valorInicial = d.ValorInicial;
        c.ocultar = d.OcultarDadosDigitados;
        c.mascara = d.MascaraDeCaptura;
        c.tipo = tipoDoCampo(d);
        c.somenteLeitura = d.TipoDeEntrada == tedApenasLeitura;
        // Closing the dialog in any way other than accepting it cancels the question.
        cancelado = tefDialogos().campo(this, c, resposta) != QDialog::Accepted;
        // Stays false even for an accepted answer, so the engine is not told that the console has
        // validated it.
        validado = false;
    };

    m_tef.QuandoPerguntarMenu = [this](const QString &titulo, const QStringList &opcoes, int &item) {
        AdicionarLinhaLog(QStringLiteral("QuandoPerguntarMenu: ") + titulo + QLatin1Char('\n') + opcoes.join(QLatin1Char('\n')));
        // Nothing to choose from is answered as a cancellation. The return also protects
        // opcoes.first() below, which needs a non-empty list.
        if (opcoes.isEmpty()) {
            item = -1;
            return;
        }
        // Only the first option is examined to tell whether the engine has already numbered the
        // list.
        TefDialogos::Menu m{titulo, opcoes, opcoes.first().startsWith(QLatin1String("1 - ")), true};
        int escolhido = -1;
        const int r = tefDialogos().menu(this, m, escolhido);
        // The engine gets the chosen position, -2 for going back or -1 for cancelling.
        item = r == QDialog::Accepted ? escolhido : (r == kResultadoVoltar ? -2 : -1);
    };

    m_tef.QuandoFinalizarOperacao = [this](const TTEFResposta &r) {
        AdicionarLinhaLog(QString());
        AdicionarLinhaLog(QString());
        AdicionarLinhaLog(QStringLiteral("------ Fim da Operação ------"));
        AdicionarLinhaLog(QStringLiteral("Sucesso: ") + (r.Sucesso ? QStringLiteral("SIM") : QStringLiteral("NÃO")));
        AdicionarLinhaLog(QStringLiteral("Resultado: ") + r.TextoEspecialOperador);
        if (r.ValorTotal > 0) {
            const QString tipo = r.Debito ? QStringLiteral("Debito") : (r.Credito ? QStringLiteral("Crédito") : QString());
            AdicionarLinhaLog(QString());
            AdicionarLinhaLog(QStringLiteral("- Rede: ") + r.Rede);
            AdicionarLinhaLog(QStringLiteral("- NSU: ") + r.NSU);
            AdicionarLinhaLog(QStringLiteral("- Parcelas: %1, parcelado por: %2").arg(r.QtdParcelas).arg(nomeParceladoPor(r.ParceladoPor)));
            AdicionarLinhaLog(QStringLiteral("- Tipo Cartão: ") + tipo);
            AdicionarLinhaLog(QStringLiteral(" - Valor: ") + formatoBr(r.ValorTotal));
        }
        if (m_tef.Modelo == tefApiPayGoWeb)
            AdicionarLinhaLog(QStringLiteral("- PWINFO_REQNUM: ") + r.Informacoes.value(50));
        if (!r.Sucesso) {
            QString texto = r.TextoEspecialOperador;
            // The pending case is recognised by the word in the operator's text, in upper or lower
            // case. The added line announces what the configured treatment will do.
            if (texto.toUpper().contains(QLatin1String("PENDENTE"))) {
                switch (m_tef.TratamentoTransacaoPendente) {
                case tefpenConfirmar:
                    texto += QStringLiteral("\r\nTransação será CONFIRMADA");
                    break;
                case tefpenEstornar:
                    texto += QStringLiteral("\r\nTransação será ESTORNADA");
                    break;
                case tefpenPerguntar:
                    // No error is shown here, since the choice belongs to the menu in
                    // QuandoDetectarTransacaoPendente.
                    texto.clear();
                    break;
                }
            }
            if (!texto.isEmpty())
                dialogs().error(texto);
            return;
        }
        // A successful CRT is neither confirmed nor printed in this handler; the other operations
        // are completed here.
        if (r.Header != QLatin1String("CRT")) {
            // With automatic confirmation off, this confirms only a response that asks for it and
            // has not had its CNF sent, which avoids a second confirmation. It comes before the
            // printing.
            if (!m_tef.ConfirmarTransacaoAutomaticamente && r.Confirmar && !r.CNFEnviado)
                m_tef.FinalizarTransacao(tefstsSucessoAutomatico);
            ImprimirTodosComprovantes();
        }
    };

    m_tef.QuandoFinalizarTransacao = [this](const TTEFResposta &r, TTEFStatusTransacao status) {
        const bool sucesso = statusSucesso(status);
        TListaPagamentos &pagamentos = m_venda->Pagamentos;
        bool mudou = false;
        // A CRT is matched by its own NSU. Success confirms that payment in the list, and any
        // other outcome cancels it.
        if (r.Header == QLatin1String("CRT")) {
            mudou = sucesso ? pagamentos.ConfirmarPagamento(r.Rede, r.NSU, r.ValorTotal)
                            : pagamentos.CancelarPagamento(r.Rede, r.NSU, r.ValorTotal);
        } else if (r.Header == QLatin1String("CNC")) {
            // A cancellation has an NSU of its own, so the payment is found by the NSU it cancels:
            // a CNC with NSU 101 that cancels 100 removes the standing of payment 100. If the CNC
            // itself is undone, the payment is left as it was.
            mudou = sucesso && pagamentos.CancelarPagamento(r.Rede, r.NSUTransacaoCancelada, r.ValorTotal);
        } else if (r.Header == QLatin1String("ADM")) {
            // An ADM may have nothing to do with a payment, so it counts as a cancellation only
            // when it names a cancelled NSU and brings a first-copy receipt.
            mudou = sucesso && !r.NSUTransacaoCancelada.isEmpty() && !r.ImagemComprovante1aVia.isEmpty()
                    && pagamentos.CancelarPagamento(r.Rede, r.NSUTransacaoCancelada, r.ValorTotal);
        }
        if (mudou)
            AtualizarPagamentosVendaNaInterface();
    };

    m_tef.QuandoDetectarTransacaoPendente = [this](const TTEFResposta &r, const QString &erro) {
        if (!erro.isEmpty())
            AdicionarLinhaLog(erro);
        const QStringList opcoes{QStringLiteral("1 - Confirmação Manual"), QStringLiteral("2 - Estorno Manual"),
                                 QStringLiteral("3 - Estorno, Falta de Energia"),
                                 QStringLiteral("4 - Estorno, Erro na Impressão"),
                                 QStringLiteral("5 - Estorno, Erro no Dispensador")};
        // Runs parallel to `opcoes`: item 2, "3 - Estorno, Falta de Energia", gives
        // tefstsErroEnergia. Change both lists together, along with the limit of 4 below.
        static const TTEFStatusTransacao status[] = {tefstsSucessoManual, tefstsErroDiverso, tefstsErroEnergia,
                                                     tefstsErroImpressao, tefstsErroDispesador};
        int item = -1;
        // Leaving the menu without a choice resolves nothing here.
        if (tefDialogos().menu(this, {QStringLiteral("Transação Pendente"), opcoes, true, false}, item) != QDialog::Accepted
            || item < 0 || item > 4)
            return;
        m_tef.ResolverTransacaoPendente(status[item]);
        // Only a confirmed transaction goes on to have its receipts printed; a reversal stops
        // here.
        if (!statusSucesso(status[item]))
            return;
        // The engine's stored response is preferred for printing; the one passed to the event
        // serves when the search finds none.
        const int i = m_tef.RespostasTEF().AcharTransacao(r.Rede, r.NSU, r.Finalizacao);
        ImprimirComprovantes(i >= 0 ? m_tef.RespostasTEF().Items(i) : r);
    };
}

} // namespace tkavlo::tef
