#include "PortugueseTranslations.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tkavlo {

bool installPortugueseTranslations(QCoreApplication &app)
{
    // The translator must live as long as the application: it is parented to it.
    auto *qt = new QTranslator(&app);
    const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
    if (!qt->load(ptBr, QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qt;
        return false;
    }
    return QCoreApplication::installTranslator(qt);
}

} // namespace tkavlo
