/*
 * Rewrites the service addresses of one state and environment in the compiled-in table and can
 * store the result in the installation folder.
 */
#include "checkout/ServiceOverride.h"

#include "services/nfe_servicos.hpp"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

namespace tkavlo::checkout {

QString servicosComAutoridadeLocal(const QString &uf, bool homologacao, const QString &baseUrl)
{
    const QString secao = QStringLiteral("[NFCe_%1_%2]").arg(uf.toUpper(), homologacao ? "H" : "P");
    QStringList linhas = QString::fromUtf8(fiscal::kNFeServicosEmbutido).split(QLatin1Char('\n'));
    bool dentro = false;
    for (QString &l : linhas) {
        const QString t = l.trimmed();
        if (t.startsWith(QLatin1Char('['))) {
            // Each section header sets the flag anew, so the replacement ends at the next header.
            dentro = t.compare(secao, Qt::CaseInsensitive) == 0;
            continue;
        }
        const int igual = t.indexOf(QLatin1Char('='));
        if (!dentro || igual < 0 || !t.left(igual).endsWith(QStringLiteral("_4.00")))
            continue;
        // Cuts the five characters of "_4.00": the key NFeAutorizacao_4.00 gives NFeAutorizacao as
        // the last part of the address.
        const QString servico = t.left(igual).chopped(5);
        l = t.left(igual + 1) + baseUrl + QLatin1Char('/') + servico;
    }
    return linhas.join(QLatin1Char('\n'));
}

bool gravarServicosComAutoridadeLocal(const QString &installFolder, const QString &uf, bool homologacao,
                                      const QString &baseUrl)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the previous table whole.
    QSaveFile f(QDir(installFolder).filePath(QStringLiteral("NFeServicos.ini")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(servicosComAutoridadeLocal(uf, homologacao, baseUrl).toUtf8());
    return f.commit();
}

} // namespace tkavlo::checkout
