#include "InitCommand.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TRAVEK - Módulo NFC-e"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = app.arguments().mid(1);
    if (args.contains(QStringLiteral("--init-db"))) {
        try {
            tkavlo::runInitCommand([&out](const QString &line) { out << line << Qt::endl; });
            return 0;
        } catch (const std::exception &e) {
            err << QString::fromUtf8(e.what()) << Qt::endl;
            return 1;
        }
    }
    err << "Uso: tkavlo --init-db" << Qt::endl;
    return 2;
}
