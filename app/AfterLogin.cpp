#include "app/AfterLogin.h"

#include "checkout/EmissaoNfce.h"
#include "checkout/NfceIbsCbs.h"
#include "checkout/NfceReconciliation.h"
#include "checkout/TransmissorContingencia.h"
#include "data/Sql.h"
#include "data/TrabalhoEmSegundoPlano.h"
#include "history/RegisterHistory.h"
#include "settings/InstallFolder.h"
#include "shell/Principal.h"
#include "shell/StartUp.h"
#include "ui/Dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <memory>

namespace tkavlo {

namespace {

// Every minute while the main window is open: pending contingency documents sent as soon as the
// authority answers. The exchange runs off the interface thread, on its own connection, so an
// unreachable authority never freezes the sale screen; what is found is told in a notice that
// leaves the focus where it is. Rejections are told at once, deadline warnings at most once an hour.
void vigiaContingencias(TfrmPrincipal &principal)
{
    if (principal.findChild<QTimer *>(QStringLiteral("vigiaContingencias")))
        return;  // a later login of the same window
    auto *timer = new QTimer(&principal);
    timer->setObjectName(QStringLiteral("vigiaContingencias"));
    auto *segundoPlano = new TrabalhoEmSegundoPlano(principal.qryTemp(), timer);
    auto ultimoAviso = std::make_shared<QDateTime>();
    QObject::connect(timer, &QTimer::timeout, &principal, [&principal, segundoPlano, ultimoAviso] {
        const int empresa = principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt();
        segundoPlano->inicia([empresa, ultimoAviso](QSqlDatabase db) -> TrabalhoEmSegundoPlano::Continuacao {
            checkout::ResultadoContingencia r = transmiteContingencias(db, empresa);
            return [r, ultimoAviso]() mutable {
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                if (!r.avisosDePrazo.isEmpty() && ultimoAviso->isValid() && ultimoAviso->secsTo(agora) < 3600)
                    r.avisosDePrazo.clear();
                else if (!r.avisosDePrazo.isEmpty())
                    *ultimoAviso = agora;
                const QString resumo = checkout::TransmissorContingencia::resumo(r);
                if (!resumo.isEmpty())
                    dialogs().notice(resumo, QStringLiteral("TRAVEK - NFC-e em contingência"));
            };
        });
    });
    timer->start(60 * 1000);
}


// The administrator is told of an IBS/CBS rate the law has not published for this year (in
// December, for the next one too): until it is set, the NFC-e go without the group.
void avisaAliquotasIbsCbs(TfrmPrincipal &principal)
{
    if (sql::scalar(principal.qryTemp(), QStringLiteral("select TIPO_USUARIO from USUARIOS where COD_USUARIO = ?"),
                    {principal.FCodUsuario})
            .toInt()
        != 1)
        return;
    const QDate hoje = QDate::currentDate();
    QStringList avisos;
    for (int ano = hoje.year(); ano <= hoje.year() + (hoje.month() == 12 ? 1 : 0); ++ano)
        avisos << checkout::avisoAliquotasIbsCbs(principal.gerenciador(), InstallFolder::settingsFile(), ano);
    avisos.removeAll(QString());
    if (!avisos.isEmpty())
        dialogs().warning(avisos.join(QStringLiteral("\n\n")), QStringLiteral("TRAVEK - IBS/CBS"));
}

} // namespace

void registerAfterLogin()
{
    // After login the company's NFC-e left without an answer are settled before any new sale.
    setAfterLogin([](TfrmPrincipal &principal) {
        const QString resumo = checkout::NfceReconciliation::resumo(
            reconciliaNfce(principal.qryTemp(), principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt()));
        if (!resumo.isEmpty())
            dialogs().information(resumo, QStringLiteral("TRAVEK - NFC-e pendentes"));
        vigiaContingencias(principal);
        const QString contingencia = checkout::TransmissorContingencia::resumo(transmiteContingencias(
            principal.qryTemp(), principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt()));
        if (!contingencia.isEmpty())
            dialogs().information(contingencia, QStringLiteral("TRAVEK - NFC-e em contingência"));
    });
    addAfterLogin(avisaAliquotasIbsCbs);
    addAfterLogin([](TfrmPrincipal &principal) { lembraLacunas(principal, QDate::currentDate()); });
}

} // namespace tkavlo
