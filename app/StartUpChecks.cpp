#include "app/StartUpChecks.h"
#include "settings/InstallFolder.h"

#include "checkout/NfceSettings.h"
#include "fiscal/core/arquivo.hpp"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tkavlo {

namespace {

// A QSaveFile of an INI file of the installation folder (NFCe.ini, travek.ini, ...) killed
// before its rename leaves "<name>.ini.XXXXXX". One younger than this may be another
// process's write in progress.
constexpr qint64 kIdadeMinimaSegundos = 10;

// Whether a folder of the installation may hold a temporary file a killed run left. The
// documents, exchange files and PDFs go to month folders ("Danfes/202612", "Recibos/202612"):
// only this month's and last month's are written (a sale finished just after midnight of the
// first), and walking years of past months would make every start slower as the shop sells.
bool podeTerTemporarios(const std::filesystem::path &pasta)
{
    static const QRegularExpression mes(QStringLiteral("^\\d{6}$"));
    const QString nome = QString::fromStdString(pasta.filename().string());
    if (!mes.match(nome).hasMatch())
        return true;
    const QDate hoje = QDate::currentDate();
    return nome >= hoje.addMonths(-1).toString(QStringLiteral("yyyyMM"));
}

void removerTemporariosAbandonados()
{
    // Everything the till writes lives in the installation folder (documents, exchange files,
    // DANFE and receipt PDFs, logs, INI files); the durable writer names the process in its
    // temporaries, so only those of a process that is gone are removed.
    fiscal::RemoverTemporariosAbandonados(InstallFolder::path().toStdString(), podeTerTemporarios);
    static const QRegularExpression salvamentoIni(QStringLiteral("^.+\\.ini\\.[A-Za-z0-9]{6}$"));
    const QDateTime limite = QDateTime::currentDateTime().addSecs(-kIdadeMinimaSegundos);
    const QDir pasta(InstallFolder::path());
    for (const QFileInfo &f : pasta.entryInfoList(QDir::Files | QDir::Hidden))
        if (salvamentoIni.match(f.fileName()).hasMatch() && f.lastModified() < limite)
            QFile::remove(f.absoluteFilePath());
}

} // namespace

QString startUpProblem()
{
    removerTemporariosAbandonados();
    try {
        checkout::NfceLocalSettings::read(InstallFolder::settingsFile(), InstallFolder::path());
    } catch (const checkout::LocalSettingsError &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace tkavlo
