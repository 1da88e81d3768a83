#pragma once
#include "ui/UnhandledErrors.h"

#include <QApplication>

#include <functional>

namespace tkavlo {

// The application object of the till. An error that escapes an event handler
// (a database, conversion or engine failure) ends that action and is reported
// with its text in an error box, instead of ending the program. A module may
// install its own handler (the card-payment console logs them instead).
class TillApplication : public QApplication {
public:
    using ErrorHandler = UnhandledErrorHandler;

    TillApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;

    // The same as the free functions of ui/UnhandledErrors.h; nullptr / empty restores the error box.
    static void setUnhandledErrorHandler(ErrorHandler handler);
    static void reportUnhandledError(const QString &message);
};

} // namespace tkavlo
