// tkavlo-nfce-demo: prepares the demo installation to issue NFC-e against the local tax
// authority: the demo certificate in Certificados/ with its serial and PIN in company 1,
// travek.ini in homologation trusting the local authority's CA, and an NFeServicos.ini that
// sends RS homologation to https://127.0.0.1:<porta>/ws.
// Usage: tkavlo-nfce-demo --certificados PASTA --porta N [--termica PORTA]   (after tkavlo --init-db)
// --termica sends the DANFE to a thermal printer in ESC/POS ([DANFE_POS] PORTA of travek.ini).
#include "settings/IniFile.h"
#include "settings/InstallFolder.h"
#include "checkout/ServiceOverride.h"
#include "data/Conecta.h"
#include "data/DemoData.h"
#include "data/Sql.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <exception>

using namespace tkavlo;

namespace {

QString lerLinha(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

void dizer(const QString &t) { std::printf("%s\n", t.toUtf8().constData()); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int ic = args.indexOf("--certificados"), ip = args.indexOf("--porta");
    if (ic < 0 || ip < 0 || ic + 1 >= args.size() || ip + 1 >= args.size()) {
        std::fprintf(stderr, "uso: tkavlo-nfce-demo --certificados PASTA --porta N [--termica PORTA]\n");
        return 2;
    }
    const QDir certs(args[ic + 1]);
    const QString porta = args[ip + 1];
    try {
        const QString serie = lerLinha(certs.filePath("cliente.serie"));
        const QString pin = lerLinha(certs.filePath("cliente.pin"));
        if (serie.isEmpty() || pin.isEmpty() || pin.size() > 10)
            throw std::runtime_error("Certificado de demonstração incompleto (série/PIN) em " + certs.path().toStdString());
        const QString pastaCert = InstallFolder::file("Certificados");
        QDir().mkpath(pastaCert);
        QFile::remove(pastaCert + "/demo.pfx");
        if (!QFile::copy(certs.filePath("cliente.pfx"), pastaCert + "/demo.pfx"))
            throw std::runtime_error("Não foi possível copiar o certificado para " + pastaCert.toStdString());
        QFile::setPermissions(pastaCert + "/demo.pfx", QFile::ReadOwner | QFile::WriteOwner);
        dizer("Certificado de demonstração: " + pastaCert + "/demo.pfx (série " + serie + ")");

        TdmConecta module(InstallFolder::settingsFile());
        QString erro;
        if (!module.open(&erro))
            throw std::runtime_error(erro.toStdString());
        sql::updateRows(module.Connection(), "GERENCIADOR", {{"CERTIFICADO_SERIE", serie}, {"CERTIFICADO_PIN", pin}},
                        {{"COD_GERENCIADOR", demo::kEmpresaSimples}});
        dizer("Empresa 1: série e PIN do certificado gravados no cadastro");

        const IniFile ini(InstallFolder::settingsFile());
        if (ini.readString("CSC", "ID_CSC").isEmpty())
            ini.writeString("CSC", "ID_CSC", "1");
        ini.writeString("NFCE", "AMBIENTE", "2");
        ini.writeString("NFCE", "CA_SERVIDORES", certs.absoluteFilePath("ca.pem"));
        dizer("travek.ini: NFC-e em homologação, confiando na AC da SEFAZ local");
        // The DANFE on a thermal printer (ESC/POS) instead of the system printer, when asked.
        if (const int it = args.indexOf("--termica"); it >= 0 && it + 1 < args.size()) {
            ini.writeString("DANFE_POS", "PORTA", args[it + 1]);
            dizer("travek.ini: DANFE NFC-e em ESC/POS na porta " + args[it + 1]);
        }

        const QString base = "https://127.0.0.1:" + porta + "/ws";
        if (!checkout::gravarServicosComAutoridadeLocal(InstallFolder::path(), "RS", true, base))
            throw std::runtime_error("Não foi possível gravar NFeServicos.ini");
        dizer("NFeServicos.ini: RS homologação -> " + base);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
