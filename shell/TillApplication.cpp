#include "TillApplication.h"
#include "Brand.h"
#include "ui/UnhandledErrors.h"
#include "PortugueseTranslations.h"

#include "data/DbError.h"

namespace tkavlo {

TillApplication::TillApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setWindowIcon(iconePrograma()); // inner windows show it instead of Qt's own
    installPortugueseTranslations(*this); // Qt's own dialogs and buttons speak Portuguese too
}

void TillApplication::setUnhandledErrorHandler(ErrorHandler h) { tkavlo::setUnhandledErrorHandler(std::move(h)); }

void TillApplication::reportUnhandledError(const QString &message) { tkavlo::reportUnhandledError(message); }

bool TillApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        reportUnhandledError(e.message());
    } catch (const std::exception &e) {
        reportUnhandledError(QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace tkavlo
