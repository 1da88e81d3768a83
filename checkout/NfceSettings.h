#pragma once
// Settings of one NFC-e issue that live outside the engine's own configuration: where the
// certificate, the documents and the receipt go, and the machine-local choices read from
// travek.ini. Filled by NfceConfigurator (actConfiguraNFe); read by NfceTransmitter and
// NfceIssue.
#include <QDate>
#include <QString>

#include <stdexcept>
#include <string>

namespace tkavlo::checkout {

// A travek.ini the till refuses to guess from; what() is the Portuguese message naming the
// file, the section and the key.
class LocalSettingsError : public std::runtime_error {
public:
    explicit LocalSettingsError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Machine-local values (travek.ini and the installation folder).
struct NfceLocalSettings {
    QString installFolder;
    // [CSC] ID_CSC, as the sale screen read it when it was created: the CSC identifier of a
    // company whose record has none (GERENCIADOR.ID_CSC).
    QString idCSC;
    // [NFCE] AMBIENTE: 1 production, 2 homologation (demo and test installations, whose
    // documents must never count as real). Required: a till never issues in production
    // because a line is missing or mistyped.
    int ambiente = 0;
    // [NFCE] CA_SERVIDORES: PEM file of the authorities that sign the tax authority's server
    // certificate; empty = the system's bundle. A file named but not readable is refused.
    QString caServidores;
    // [NFCE] FALHAS_CONTINGENCIA: sends in a row without an answer after which the NFC-e are
    // issued in offline contingency (default 3).
    int falhasParaContingencia = 3;
    // [NFCE] CPF_SEM_AUTORIZADOS: a buyer's CPF (or CNPJ) whose NFC-e name none of the
    // authorised downloaders (NFE_AUTORIZADOS); empty (the default): every NFC-e names them.
    QString cpfSemAutorizados;
    // [NFCE] LIMITE_IDENTIFICACAO: the NFC-e total (e.g. "10000,00") from which the consumer
    // must be identified, in cents. R$ 10.000,00 unless the state sets a lower one; a value
    // above it or not a positive amount is refused.
    long long limiteIdentificacaoCentavos = 1'000'000;
    // travek.ini itself: the [IBSCBS] rates are read from it when a document is built.
    QString settingsFile;

    // Raises LocalSettingsError when a setting the NFC-e depends on is ambiguous or invalid:
    // [NFCE] AMBIENTE missing or other than 1 or 2; the sections [NFCE], [CSC] or [CAIXA]
    // present twice; a key of theirs present twice; a value followed by a comment; a
    // CA_SERVIDORES file that cannot be read.
    static NfceLocalSettings read(const QString &settingsFile, const QString &installFolder);
    // [NFCE] LIMITE_IDENTIFICACAO alone (the finalisations ask for the CPF by it); raises
    // LocalSettingsError as read() does.
    static long long limiteIdentificacao(const QString &settingsFile);
};

// What actConfiguraNFe decided for this issue, beside NFeEngine::Configuracoes.
struct NfceEngineSettings {
    QString monthFolder;        // "yyyyMM" of the sale's DATA_LANCAMENTO
    QString saveFolder;         // <home>/Danfes/<yyyyMM>/ : events, exchange files, documents
    QString pdfFolder;          // <home>/Danfes/<yyyyMM>/NFCe : DANFE PDFs
    QString certificateFolder;  // <home>/Certificados : the PKCS#12 files
    std::string certificadoSerie;
    std::string certificadoPin;  // secret: never logged, never shown
    QString uf;
    int ambiente = 1;
    QString printerName;        // DANFE printer (CUPS name)
    bool preview = false;       // DANFE preview before printing: off
    QString caBundle;
    long timeoutMs = 5000;
    bool tls12 = true;

    // <saveFolder>NFCe/<key>-nfe.xml: where the engine keeps the document of a key.
    QString documentPath(const QString &chave) const;
    // <saveFolder>NFCe/<key>-nfe-nao-enviada.xml: a signed document that never reached the
    // authority and whose number went out in contingency under another key, kept apart so the
    // folder's -nfe.xml files are exactly the documents the authority knows of.
    QString unsentDocumentPath(const QString &chave) const;
};

} // namespace tkavlo::checkout
