#include "till/CadNfeFinaliza.h"
#include "till/ConclusaoComProgresso.h"
#include "checkout/NfceSettings.h"
#include "till/PerguntaIdentificacao.h"
#include "settings/InstallFolder.h"

#include "ui/Dialogs.h"
#include "ui/KeyboardHelpers.h"
#include "ui/WindowSession.h"
#include "ui/Protegido.h"
#include "till/CadNFCe.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkavlo {

QPointer<TfrmCadNfeFinaliza> frmCadNfeFinaliza;

TfrmCadNfeFinaliza::TfrmCadNfeFinaliza(WindowSession &principal, TfrmCadNFCe &tela)
    : JanelaFinalizacao(principal, &tela), m_venda(&tela), m_fechamento(tela.venda())
{
    setObjectName(QStringLiteral("frmCadNfeFinaliza"));
    setWindowTitle(QStringLiteral("TRAVEK - Finaliza Venda"));
    montaTela();
}

void TfrmCadNfeFinaliza::montaTela()
{
    painel = new PainelPagamentos(PainelPagamentos::caixasPadrao(), this);
    nomeia(*painel);
    connect(btnFinalizar, &QPushButton::clicked, this, &TfrmCadNfeFinaliza::btnFinalizarClick);

    auto *corpo = new QVBoxLayout;
    corpo->addWidget(painel);
    montaJanela(corpo, {{24, 14, 24, 14}, 12, 110, 520}, QStringLiteral("#frmCadNfeFinaliza { background: #eef2f6; }"));

    connect(painel, &PainelPagamentos::totalCoberto, btnFinalizar, [this] { btnFinalizar->setFocus(); });
    setTabOrder(edtTotal, btnVoltar);
    setTabOrder(btnVoltar, btnFinalizar);
    setTabOrder(btnFinalizar, MemoResp);
    setTabOrder(MemoResp, edtTotalaPagar);
    EnterMovesFocus::install(this);
}

void TfrmCadNfeFinaliza::primeiraExibicao()
{
    m_codCupom = m_venda->lblCupom->text();
    painel->defineDevido(m_fechamento.prepara());
    actAtualizaTotais();
    // The cashier types the amount straight away: it replaces the "0,00" instead of joining it.
    edtDinheiro->setFocus();
    edtDinheiro->selectAll();
}

void TfrmCadNfeFinaliza::actAtualizaTotais() { painel->actAtualizaTotais(); }

void TfrmCadNfeFinaliza::btnFinalizarClick()
{
    if (m_venda.isNull())
        return;
    if (executaProtegido([this] { finaliza(); }))
        reinicia();
}

void TfrmCadNfeFinaliza::finaliza()
{
    actAtualizaTotais(); // the payments concluded are those of the boxes as they are now
    VendaFechada venda = m_fechamento.fecha(painel->pagamentos(), m_venda->lblCPF->text());
    const int tipoCupom = venda.gerenciador.value(QStringLiteral("TIPO_CUPOM")).toInt();
    // From the state's limit the NFC-e names its consumer: asked here, before a number is drawn.
    if (tipoCupom == 1)
        if (const std::optional<QString> cpf =
                checkout::pedeCpfAcimaDoLimite(venda.totalAPagar, venda.documento.value(QStringLiteral("CPF")).toString(),
                                               checkout::NfceLocalSettings::limiteIdentificacao(InstallFolder::settingsFile()))) {
            m_fechamento.identificaComprador(*cpf);
            m_venda->lblCPF->setText(*cpf);
            venda = m_fechamento.fecha(painel->pagamentos(), *cpf);
        }
    if (tipoCupom == 2)
        dialogs().message(QString::number(venda.itens.size()));
    // The sale is concluded once the closing returns: a printing failure after the NFC-e outcome
    // was recorded is reported as such, and both windows are reset all the same.
    concluiComProgresso(m_principal.qryTemp(), venda, MemoResp);
}

void TfrmCadNfeFinaliza::reinicia()
{
    painel->zera();
    if (m_venda)
        m_venda->reiniciaVenda();
    close();
}

} // namespace tkavlo
