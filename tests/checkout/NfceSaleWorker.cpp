// A till finalising one sale through the NFC-e road, in a process of its own so that a test
// can kill it (-9) in the middle of the road. The installation is the one of TKAVLO_HOME.
//   nfce_sale_worker COMPANY SALE TOTAL
#include "settings/InstallFolder.h"
#include "checkout/NfceIssue.h"
#include "data/Conecta.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace tkavlo;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4)
        return 2;
    TdmConecta module(InstallFolder::settingsFile());
    QString erro;
    if (!module.open(&erro)) {
        QTextStream(stderr) << erro << Qt::endl;
        return 1;
    }
    try {
        const int empresa = a[1].toInt();
        const sql::Row gerenciador =
            sql::select(module.Connection(), QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {empresa})
                .value(0);
        checkout::NfceIssue issue(module.Connection(), gerenciador,
                                  checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path()));
        const checkout::NfceOutcome out = issue.emitir({empresa, a[2].toInt(), a[3].toDouble()});
        QTextStream(stdout) << out.chave << ' ' << out.cStat << Qt::endl;
        return out.autorizada ? 0 : 1;
    } catch (const std::exception &e) {
        QTextStream(stderr) << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}
