#include "checkout/PausaDeTeste.h"

#ifdef TKAVLO_PONTOS_DE_PAUSA
#include <QFile>
#include <QString>
#include <QThread>

namespace tkavlo::checkout {

void pausaDeTeste(const char *nome)
{
    const QString pausa = qEnvironmentVariable("TKAVLO_PAUSA");
    const QString prefixo = QString::fromLatin1(nome) + QLatin1Char(':');
    if (!pausa.startsWith(prefixo))
        return;
    const QString caminho = pausa.mid(prefixo.size());
    QFile aqui(caminho + QStringLiteral(".aqui"));
    if (aqui.open(QIODevice::WriteOnly))
        aqui.close();
    // Two minutes at most: a test that forgot to let it go does not hang the run.
    for (int i = 0; i < 6000 && !QFile::exists(caminho + QStringLiteral(".siga")); ++i)
        QThread::msleep(20);
}

} // namespace tkavlo::checkout
#endif
