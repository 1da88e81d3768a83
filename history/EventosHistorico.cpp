// The sales history's commands that go to the tax authority after the sale: cancelling an
// authorised NFC-e and voiding a gap of the numbering.
#include "history/HistoricoVendas.h"

#include "checkout/ImpressoraDanfe.h"
#include "checkout/JustificativaFiscal.h"
#include "checkout/NfceCancelamento.h"
#include "checkout/NfceInutilizacao.h"
#include "settings/InstallFolder.h"
#include "ui/Dialogs.h"
#include "ui/WindowSession.h"

#include <QRegularExpression>

namespace tkavlo {

namespace {

const QString kCancelamento = QStringLiteral("TRAVEK - Cancelamento de NFC-e");
const QString kInutilizacao = QStringLiteral("TRAVEK - Inutilização de Numeração");

// The justification asked until it has 15 to 255 characters; nothing when abandoned.
std::optional<QString> pedeJustificativa(const QString &caption)
{
    // Kept across rounds: after a refusal the operator gets the last text back to correct, not an
    // empty box.
    QString texto;
    for (;;) {
        const std::optional<QString> resposta =
            dialogs().inputQuery(caption, QStringLiteral("Justificativa (15 a 255 caracteres):"), texto);
        if (!resposta)
            return std::nullopt;
        // Normalised before it is checked, so the length judged is that of the text actually
        // returned.
        texto = checkout::normalizarJustificativa(*resposta);
        const QString problema = checkout::problemaDaJustificativa(texto);
        if (problema.isEmpty())
            return texto;
        dialogs().warning(problema, caption);
    }
}

// Called once for each command that needs the settings, so the window holds no copy of them
// between commands.
checkout::NfceLocalSettings localSettings()
{
    return checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path());
}

} // namespace

// The checks run from cheapest to most binding: a current row, its situation, the administrator's
// approval, the justification. Leaving at one of them changes nothing and skips the new search at
// the end.
void TfrmHistoricoVendas::cancelaNfce()
{
    const std::optional<sql::Row> atual = this->atual(grdNfce, m_nfce, QStringLiteral("COD_NFCE"));
    if (!atual) {
        dialogs().message(QStringLiteral("Não Existe Registro para Cancelamento"));
        return;
    }
    const sql::Row nfce = *atual;
    // The situation is judged from the row as the last search read it, not from a fresh query.
    if (checkout::situacaoDaLinha(nfce) != checkout::SituacaoNfce::Autorizada) {
        dialogs().message(QStringLiteral("Somente uma NFC-e autorizada pode ser cancelada."), kCancelamento);
        return;
    }
    if (!m_principal.autorizaAdministrador(m_principal.sessao().usuario.value(QStringLiteral("TIPO_USUARIO")).toInt()))
        return;
    const std::optional<QString> justificativa = pedeJustificativa(kCancelamento);
    if (!justificativa)
        return;
    try {
        checkout::NfceCancelamento cancelamento(m_principal.qryTemp(), localSettings(), saidasDanfe(impressaoNoPapel(imprimirDanfe)));
        cancelamento.prazoMinutos = checkout::NfceCancelamento::prazoConfigurado(InstallFolder::settingsFile());
        cancelamento.agora = agora;
        const checkout::CancelamentoNfce c =
            cancelamento.cancelar(nfce.value(QStringLiteral("NOTA_FISCAL_CHAVE")).toString(), *justificativa);
        QString texto = c.mensagem;
        // A printing problem is appended to the message but does not change the outcome: a
        // cancelled document whose print failed still gets the information dialog, with the
        // printer's reason on a second line.
        if (!c.erroImpressao.isEmpty())
            texto += QLatin1Char('\n') + c.erroImpressao;
        if (c.resultado == checkout::CancelamentoNfce::Resultado::Cancelada)
            dialogs().information(texto, kCancelamento);
        else
            dialogs().error(texto, kCancelamento);
    } catch (const std::exception &e) {
        dialogs().error(QString::fromUtf8(e.what()), kCancelamento);
    }
    // Searches again after a failure or an exception too, so the grid shows what the database now
    // holds. The last row becomes current, not the one just cancelled.
    pesquisaNfce();
}

// Offers the first gap found and lets the operator change it. Gaps are looked up before the
// approval is asked, so nobody is asked to authorise an empty task.
void TfrmHistoricoVendas::inutilizaNumeracao()
{
    const QList<checkout::LacunaNfce> lacunas = checkout::NfceInutilizacao::lacunas(m_principal.qryTemp(), empresa());
    if (lacunas.isEmpty()) {
        dialogs().information(QStringLiteral("Não há números sem emissão a inutilizar."), kInutilizacao);
        return;
    }
    if (!m_principal.autorizaAdministrador(m_principal.sessao().usuario.value(QStringLiteral("TIPO_USUARIO")).toInt()))
        return;
    QStringList linhas{QStringLiteral("Números sem emissão:")};
    for (const checkout::LacunaNfce &l : lacunas)
        linhas << checkout::NfceInutilizacao::linha(l);
    linhas << QStringLiteral("Faixa a inutilizar (série, ano, de, até):");
    const checkout::LacunaNfce &primeira = lacunas.first();
    // The box comes filled with the first gap: series 1, year 25, numbers 101 to 103 show as "1 25
    // 101 103", and accepting it as it stands picks that gap.
    const std::optional<QString> faixa = dialogs().inputQuery(
        kInutilizacao, linhas.join(QLatin1Char('\n')),
        QStringLiteral("%1 %2 %3 %4").arg(primeira.serie).arg(primeira.ano).arg(primeira.de).arg(primeira.ate));
    if (!faixa)
        return;
    // Runs of spaces, semicolons, commas and hyphens all separate, so "1, 25; 101-103" also gives
    // four fields. A hyphen is thus never read as a minus sign.
    const QStringList campos = faixa->split(QRegularExpression(QStringLiteral("[\\s;,-]+")), Qt::SkipEmptyParts);
    // Only exactly four whole numbers keep ok true, which is what makes n[0] to n[3] valid further
    // down. A field that is not a number, or is too large for an int, adds 0 to the list and
    // clears ok.
    bool ok = campos.size() == 4;
    QList<int> n;
    for (const QString &c : campos) {
        bool numero = false;
        n << c.toInt(&numero);
        ok = ok && numero;
    }
    if (!ok) {
        dialogs().warning(QStringLiteral("Informe série, ano, número inicial e número final."), kInutilizacao);
        return;
    }
    const std::optional<QString> justificativa = pedeJustificativa(kInutilizacao);
    if (!justificativa)
        return;
    const checkout::InutilizacaoNfce r = checkout::NfceInutilizacao(m_principal.qryTemp(), localSettings())
                                             .inutilizar(empresa(), n[0], n[1], n[2], n[3], *justificativa);
    // Only Inutilizada counts as success; any other result shows its message as an error.
    if (r.resultado == checkout::InutilizacaoNfce::Resultado::Inutilizada)
        dialogs().information(r.mensagem, kInutilizacao);
    else
        dialogs().error(r.mensagem, kInutilizacao);
}

} // namespace tkavlo
