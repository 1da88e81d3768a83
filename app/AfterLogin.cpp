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

// A summary for the operator, in a notice that leaves the focus where it is (a barcode scanned
// meanwhile still reaches the sale); nothing when there is nothing to tell.
void avisa(const QString &resumo, const QString &caption)
{
    if (!resumo.isEmpty())
        dialogs().notice(resumo, caption);
}

// Right after login, then every minute while the main window is open: the company's NFC-e left
// without an answer settled (after login only) and its pending contingency documents sent as soon
// as the authority answers. The exchanges run off the interface thread, on a connection of their
// own, so an unreachable authority never freezes the login or the sale screen. Rejections are told
// at once, deadline warnings at most once an hour.
void vigiaContingencias(TfrmPrincipal &principal)
{
    if (principal.findChild<QTimer *>(QStringLiteral("vigiaContingencias")))
        return;  // a later login of the same window
    auto *timer = new QTimer(&principal);
    timer->setObjectName(QStringLiteral("vigiaContingencias"));
    auto *segundoPlano = new TrabalhoEmSegundoPlano(principal.qryTemp(), timer);
    segundoPlano->setObjectName(QStringLiteral("transmissaoNfce"));
    auto ultimoAviso = std::make_shared<QDateTime>();
    const auto transmite = [&principal, segundoPlano, ultimoAviso](bool reconciliaAntes) {
        const int empresa = principal.gerenciador().value(QStringLiteral("COD_GERENCIADOR")).toInt();
        segundoPlano->inicia([empresa, ultimoAviso, reconciliaAntes](QSqlDatabase db) -> TrabalhoEmSegundoPlano::Continuacao {
            const QString reconciliadas =
                reconciliaAntes ? checkout::NfceReconciliation::resumo(reconciliaNfce(db, empresa)) : QString();
            checkout::ResultadoContingencia r = transmiteContingencias(db, empresa);
            return [reconciliadas, r, ultimoAviso]() mutable {
                const QDateTime agora = QDateTime::currentDateTimeUtc();
                if (!r.avisosDePrazo.isEmpty() && ultimoAviso->isValid() && ultimoAviso->secsTo(agora) < 3600)
                    r.avisosDePrazo.clear();
                else if (!r.avisosDePrazo.isEmpty())
                    *ultimoAviso = agora;
                avisa(reconciliadas, QStringLiteral("TRAVEK - NFC-e pendentes"));
                avisa(checkout::TransmissorContingencia::resumo(r), QStringLiteral("TRAVEK - NFC-e em contingência"));
            };
        });
    };
    QObject::connect(timer, &QTimer::timeout, &principal, [transmite] { transmite(false); });
    timer->start(60 * 1000);
    transmite(true);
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
    // After login the company's NFC-e left without an answer are settled and the offline ones
    // sent, in the background.
    setAfterLogin(vigiaContingencias);
    addAfterLogin(avisaAliquotasIbsCbs);
    addAfterLogin([](TfrmPrincipal &principal) { lembraLacunas(principal, QDate::currentDate()); });
}

} // namespace tkavlo
