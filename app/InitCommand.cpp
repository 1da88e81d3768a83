#include "InitCommand.h"
#include "settings/InstallFolder.h"
#include "settings/LocalSettings.h"

#include "data/Conecta.h"
#include "data/DatabaseFile.h"
#include "data/DbError.h"
#include "data/DemoData.h"
#include "data/SchemaBuilder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace tkavlo {

namespace {

QByteArray fileContents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Brings the installation's "Schemas" folder to the project's schema files: a missing file is
// copied, a file of an earlier package (e.g. PL_010b's nfe_v4.00.xsd) is replaced, a file the
// project does not have is kept. Each file is written beside and renamed into place.
QString installSchemas()
{
    const QString target = InstallFolder::file(QStringLiteral("Schemas"));
    const QString source = QStringLiteral(TKAVLO_SCHEMAS_SOURCE);
    if (!QFileInfo::exists(source + QStringLiteral("/nfe_v4.00.xsd")))
        return QStringLiteral("AVISO: schemas oficiais não encontrados em %1 (rode tools/fetch-schemas.sh)").arg(source);
    QDir().mkpath(target);
    int copied = 0;
    QStringList failed;
    QDirIterator it(source, QDir::Files);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString destination = target + QLatin1Char('/') + QFileInfo(file).fileName();
        const QByteArray contents = fileContents(file);
        if (QFileInfo::exists(destination) && fileContents(destination) == contents)
            continue;
        QSaveFile out(destination);
        if (out.open(QIODevice::WriteOnly) && out.write(contents) == contents.size() && out.commit())
            ++copied;
        else
            failed << QFileInfo(file).fileName();
    }
    if (!failed.isEmpty())
        return QStringLiteral("AVISO: schemas não copiados para %1: %2").arg(target, failed.join(QStringLiteral(", ")));
    if (copied == 0)
        return {};
    return QStringLiteral("Schemas oficiais copiados para %1 (%2 arquivos)").arg(target).arg(copied);
}

} // namespace

void runInitCommand(const std::function<void(const QString &)> &say)
{
    if (!InstallFolder::ensureExists())
        throw DbError(QStringLiteral("Não foi possível criar a pasta de instalação %1").arg(InstallFolder::path()));
    say(QStringLiteral("Pasta de instalação: %1").arg(InstallFolder::path()));

    const QString settings = InstallFolder::settingsFile();
    const QString dataFolder = InstallFolder::file(QStringLiteral("Dados"));
    if (writeDefaultSettings(settings, dataFolder)) {
        QDir().mkpath(dataFolder);
        say(QStringLiteral("Configuração criada: %1 (banco embarcado em %2)").arg(settings, dataFolder));
    }

    const QString schemas = installSchemas();
    if (!schemas.isEmpty())
        say(schemas);

    const QString location = TdmConecta::databaseLocation(settings);
    QString attachError;
    const DatabaseState state = probeDatabase(location, &attachError);
    if (state != DatabaseState::Exists) {
        // Only a missing file is created, here or on the server (with the deployment's
        // credentials); anything else (a file that is not a database, a server that is
        // down, a wrong password) is reported as it is.
        const bool remote = TdmConecta::isRemote(location);
        const bool missing = remote ? state == DatabaseState::Missing : !QFileInfo::exists(location);
        if (!missing)
            throw DbError(QStringLiteral("Não foi possível abrir o banco de dados \"%1\": %2").arg(location, attachError));
        if (!remote && !QFileInfo(QFileInfo(location).absolutePath()).isDir())
            throw DbError(QStringLiteral("A pasta do banco de dados não existe: %1").arg(QFileInfo(location).absolutePath()));
        createDatabaseFile(location);
        say(QStringLiteral("Banco de dados criado: %1").arg(location));
    }

    TdmConecta module(settings);
    QString error;
    if (!module.open(&error))
        throw DbError(error);
    const QStringList schema = applySchema(module.Connection());
    for (const QString &line : schema.isEmpty() ? QStringList{QStringLiteral("Estrutura do banco já completa: nada alterado")} : schema)
        say(line);
    const QStringList demo = loadDemoData(module.Connection());
    for (const QString &line : demo.isEmpty() ? QStringList{QStringLiteral("Dados já existentes: demonstração não carregada")} : demo)
        say(line);
}

} // namespace tkavlo
