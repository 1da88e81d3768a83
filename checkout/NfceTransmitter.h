#pragma once
// The engine operations the NFC-e road drives: sign + validate + send (operation 4) and the
// status query by key (operation 5), over the certificate, schema and web-service layer.
#include "checkout/NfceSettings.h"

#include <QString>

#include <memory>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
namespace exchange {
class Certificado;
class WebServicesNFe;
}
}

namespace tkavlo::checkout {

struct NfceEnvio {
    int cStat = 0;       // processed status of the document (100, 110, 150, 301-303)
    QString protocolo;
    QString xMotivo;
};

struct NfceConsulta {
    bool executada = false;  // the authority knows the key and gave a verdict
    int cStat = 0;
    QString protocolo;
    QString xMotivo;
};

class NfceTransmitter {
public:
    // `certificado`: one already opened (see abrirCertificado), or null to open it on first use.
    NfceTransmitter(fiscal::NFeEngine &engine, const NfceEngineSettings &settings,
                    std::shared_ptr<fiscal::exchange::Certificado> certificado = nullptr);
    ~NfceTransmitter();

    // Opens the configured certificate (serial + PIN in the certificate folder); raises the
    // Portuguese reason when it cannot be used (not found, wrong PIN, expired).
    void abrirCertificado();
    static std::shared_ptr<fiscal::exchange::Certificado> abrirCertificado(const NfceEngineSettings &settings);

    // Signs the document, adds the QR code, validates it against the schemas, saves it and
    // sends it synchronously. Returns when the authority processed it; raises its reason
    // (rejection, time-out, transport failure) otherwise. The authorised document (nfeProc)
    // replaces the file's content.
    NfceEnvio enviar(fiscal::NotaFiscal &nf);
    // The local part of enviar(): signature, QR code, schema validation, saved file.
    void preparar(fiscal::NotaFiscal &nf);

    // Protocol consultation of a key. When `arquivoDocumento` names the signed document of that
    // key, an authorised verdict turns that file into the nfeProc.
    NfceConsulta consultar(const QString &chave, const QString &arquivoDocumento = QString());

private:
    fiscal::exchange::WebServicesNFe &ws();

    fiscal::NFeEngine &m_engine;
    NfceEngineSettings m_settings;
    std::shared_ptr<fiscal::exchange::Certificado> m_cert;
    std::unique_ptr<fiscal::exchange::WebServicesNFe> m_ws;
};

} // namespace tkavlo::checkout
