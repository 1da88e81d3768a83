#include "checkout/NfceConfigurator.h"

#include "core/documento.hpp"
#include "core/texto.hpp"
#include "core/inscricao_estadual.hpp"
#include "engine.hpp"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tkavlo::checkout {

using fiscal::NFeEngine;

namespace {

QString text(const sql::Row &g, const char *column) { return g.value(QLatin1String(column)).toString(); }

bool allDigits(const QString &s)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    return digits.match(s).hasMatch();
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

QString NfceConfigurator::idCsc(const sql::Row &gerenciador, const NfceLocalSettings &local)
{
    const QString daEmpresa = text(gerenciador, "ID_CSC").trimmed();
    return daEmpresa.isEmpty() ? local.idCSC.trimmed() : daEmpresa;
}

QString NfceConfigurator::monthFolder(const QDate &dataLancamento)
{
    // The original takes characters 7-10 and 4-5 of the date's dd/mm/yyyy text.
    return dataLancamento.toString(QStringLiteral("yyyyMM"));
}

void NfceConfigurator::applyFixedSettings(NFeEngine &engine)
{
    auto &cfg = engine.Configuracoes;
    cfg.Geral.modeloDF = fiscal::ModeloDF::moNFCe;      // document model NFC-e (65)
    cfg.Geral.versaoDF = 4.00;                          // layout version: engine default 4.00
    cfg.Geral.versaoQRCode = fiscal::VersaoQRCode::veqr200;
    cfg.Gerador.formatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
    cfg.Arquivos.adicionarLiteral = true;               // ".../NFCe/" in the document folder
    cfg.Arquivos.emissaoPathNFe = true;                 // folder per issue date of the document
}

NfceEngineSettings NfceConfigurator::configure(NFeEngine &engine, const sql::Row &gerenciador,
                                               const QDate &dataLancamento, const NfceLocalSettings &local) const
{
    NfceEngineSettings s;
    const QString home = withSlash(local.installFolder);

    // 1. Empty the engine's document list.
    engine.NotasFiscais.Clear();

    // 2. Month folder from the NFCE row's DATA_LANCAMENTO.
    s.monthFolder = monthFolder(dataLancamento);

    // 3. Certificate: serial and PIN. The original picks the certificate from the Windows store
    //    through CAPICOM; here the serial selects a PKCS#12 file of <home>/Certificados, opened
    //    with OpenSSL (the PIN unlocks it). The PIN stays in memory only.
    s.certificateFolder = home + QStringLiteral("Certificados");
    s.certificadoSerie = text(gerenciador, "CERTIFICADO_SERIE").trimmed().toStdString();
    s.certificadoPin = text(gerenciador, "CERTIFICADO_PIN").toLocal8Bit().toStdString();

    // 4. DANFE PDF folder.
    s.pdfFolder = home + QStringLiteral("Danfes/") + s.monthFolder + QStringLiteral("/NFCe");

    // 5. Event, save and document folders; save events on (exchange files are written by the
    //    web-service layer into the save folder).
    s.saveFolder = home + QStringLiteral("Danfes/") + s.monthFolder + QLatin1Char('/');
    engine.Configuracoes.Arquivos.pathSalvar = s.saveFolder.toStdString();
    engine.Configuracoes.Arquivos.pathNFe = s.saveFolder.toStdString();
    engine.Configuracoes.Arquivos.adicionarLiteral = true;
    engine.Configuracoes.Arquivos.emissaoPathNFe = true;

    // 6. Web-services state.
    s.uf = text(gerenciador, "UF").trimmed().toUpper();

    // 7. The DANFE component is attached by the caller (NfceIssue's receipt callbacks).
    engine.Configuracoes.pastaInstalacao = local.installFolder.toStdString();

    // 8. Environment: [NFCE] AMBIENTE, 1 production or 2 homologation (demo/test installations);
    //    never production by default.
    if (local.ambiente != 1 && local.ambiente != 2)
        throw LocalSettingsError(QStringLiteral("Ambiente da NFC-e não definido ([NFCE] AMBIENTE em travek.ini): "
                                                "informe 1 (produção) ou 2 (homologação)."));
    s.ambiente = local.ambiente;
    engine.Configuracoes.Geral.ambiente = local.ambiente == 2 ? fiscal::TpAmb::taHomologacao
                                                               : fiscal::TpAmb::taProducao;

    // 9. DANFE printer name (a CUPS printer here); no preview.
    s.printerName = text(gerenciador, "IMPRESSORA_NFCE");
    s.preview = false;

    // 10. CSC identifier, kept by the engine with six digits: the company's, else the till's.
    engine.Configuracoes.Geral.SetIdCSC(idCsc(gerenciador, local).toStdString());

    // 11. CSC token, trimmed by the engine.
    engine.Configuracoes.Geral.SetCSC(text(gerenciador, "TOKEN_NFCE").toStdString());

    // Library choice of the original (SSL/crypto CAPICOM, HTTP WinINet, signature MSXML) maps
    // onto the one back-end of this platform: OpenSSL for certificates, digests and RSA,
    // cpp-httplib (OpenSSL) for HTTPS with the client certificate, libxml2 + xmlsec1 (OpenSSL)
    // for C14N, schemas and XML-DSig. The TLS version stays 1.2, the time-out 5 s.
    s.caBundle = local.caServidores;
    s.timeoutMs = 5000;
    s.tls12 = true;

    // The engine signs and exchanges with these very settings: certificate, state, transport,
    // and every document, message and answer saved.
    auto &cfg = engine.Configuracoes;
    cfg.Certificados.pasta = s.certificateFolder.toStdString();
    cfg.Certificados.NumeroSerie = s.certificadoSerie;
    cfg.Certificados.Senha = s.certificadoPin;
    cfg.WebServices.UF = s.uf.toStdString();
    cfg.WebServices.caBundle = s.caBundle.toStdString();
    cfg.WebServices.timeoutMs = s.timeoutMs;
    cfg.WebServices.somenteTls12 = s.tls12;
    cfg.WebServices.salvar = true;
    cfg.Arquivos.salvar = true;
    return s;
}

QStringList NfceConfigurator::preflight(const sql::Row &g, const NfceLocalSettings &local)
{
    QStringList problems;
    const QString cep = text(g, "CEP").trimmed();
    if (!allDigits(cep))
        problems << QStringLiteral("O CEP da empresa (%1) não é um número: corrija o cadastro da empresa.").arg(cep);
    const QString municipio = text(g, "COD_CIDADE").trimmed();
    if (!allDigits(municipio) || municipio.size() != 7)
        problems << QStringLiteral("O código do município da empresa (%1) não é um código IBGE de 7 dígitos.")
                        .arg(municipio);
    const QString cnpj = text(g, "CNPJ").trimmed();
    if (!fiscal::ValidarCNPJ(cnpj.toStdString()))
        problems << QStringLiteral("O CNPJ da empresa (%1) é inválido: corrija o cadastro da empresa.").arg(cnpj);
    const QString ie = text(g, "INSCRICAO_ESTADUAL").trimmed(), uf = text(g, "UF").trimmed();
    if (!fiscal::ValidarIE(ie.toStdString(), uf.toStdString()))
        problems << QStringLiteral("A inscrição estadual da empresa (%1) não é válida para a UF %2: "
                                   "corrija o cadastro da empresa.")
                        .arg(ie, uf);
    if (text(g, "CERTIFICADO_SERIE").trimmed().isEmpty())
        problems << QStringLiteral("Número de série do certificado digital não informado no cadastro da empresa.");
    if (text(g, "CERTIFICADO_PIN").isEmpty())
        problems << QStringLiteral("Senha (PIN) do certificado digital não informada no cadastro da empresa.");
    if (text(g, "TOKEN_NFCE").trimmed().isEmpty())
        problems << QStringLiteral("Token CSC da NFC-e não informado no cadastro da empresa.");
    const QString id = idCsc(g, local);
    if (!allDigits(id) || id.size() > 6)
        problems << (text(g, "ID_CSC").trimmed().isEmpty()
                         ? QStringLiteral("Identificador do CSC (ID_CSC em travek.ini) inválido: \"%1\".").arg(id)
                         : QStringLiteral("Identificador do CSC (ID_CSC no cadastro da empresa) inválido: \"%1\".").arg(id));
    const QString schemas = withSlash(local.installFolder) + QStringLiteral("Schemas");
    if (!QFileInfo(schemas + QStringLiteral("/nfe_v4.00.xsd")).isFile())
        problems << QStringLiteral("Pasta de schemas da NF-e não encontrada ou incompleta: %1").arg(schemas);
    return problems;
}

QStringList NfceConfigurator::preflightComprador(const QString &cpfCnpj)
{
    // Mask characters dropped; an alphanumeric CNPJ keeps its letters (a CPF is digits only).
    const std::string documento = fiscal::SomenteAlfanumericos(cpfCnpj.toStdString());
    if (cpfCnpj.trimmed().isEmpty())
        return {};
    const bool valido = documento.size() == 11   ? fiscal::ValidarCPF(documento)
                        : documento.size() == 14 ? fiscal::ValidarCNPJ(documento)
                                                 : false;
    if (valido)
        return {};
    return {QStringLiteral("O CPF/CNPJ do consumidor (%1) é inválido: corrija a identificação da venda.")
                .arg(cpfCnpj.trimmed())};
}

} // namespace tkavlo::checkout
