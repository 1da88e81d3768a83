#pragma once
// The engine operations the NFC-e road drives: sign + validate + send (operation 4) and the
// status query by key (operation 5), over the certificate, schema and web-service layer.
#include "checkout/NfceSettings.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

namespace tkavlo::fiscal {
class NFeEngine;
class NotaFiscal;
namespace exchange {
class Certificado;
class ErroTransporte;
class WebServicesNFe;
struct DocumentoNFe;
}
}

namespace tkavlo::checkout {

struct NfceEnvio {
    int cStat = 0;       // processed status of the document (100, 110, 150, 301-303)
    QString protocolo;
    QString xMotivo;
    // The answer carried the document's protocol and its digest (digVal) is the signed
    // document's: the verdict needs no confirmation.
    bool protocoloConfere = false;
};

struct NfceConsulta {
    bool executada = false;  // the authority knows the key and gave a verdict
    int cStat = 0;
    QString protocolo;
    QString xMotivo;
};

// A send or a query that ended without a verdict the till can record as authorised or denied.
class FalhaTransmissao : public std::runtime_error {
public:
    enum class Tipo {
        SemConexao,   // the authority was not reached: the request never left
        Indefinida,   // time-out, lost or unreadable answer: the document may be authorised
        Certificado,  // the certificate cannot be used, or the secure connection was refused
        Rejeicao,     // a definite rejection (cStat, xMotivo)
        Paralisado,   // the service answered that it is paused (108, 109): nothing was processed
        Local,        // this computer failed before sending (the request not written: disk full)
    };
    FalhaTransmissao(Tipo tipo, const QString &detalhe, int cStat = 0, const QString &xMotivo = {});
    Tipo tipo;
    int cStat;
    QString xMotivo;
    QString detalhe;  // the technical text, for the log
    // Raised by a failed exchange with the authority (its HTTP client's error code and HTTP
    // status, 0 when none); false for a failure of this side (a certificate that cannot be
    // opened, a disk).
    bool doTransporte = false;
    int codigoTransporte = 0;
    long statusHttp = 0;
};

// A failed exchange as the road classifies it: by its kind, never by its text.
FalhaTransmissao falhaDoTransporte(const fiscal::exchange::ErroTransporte &erro);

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

    // The local part: signature, QR code, schema validation (assinar), saved file (gravar).
    void preparar(fiscal::NotaFiscal &nf);
    // Signature, QR code and schema validation, in memory only.
    void assinar(fiscal::NotaFiscal &nf);
    // Saves the signed document; FalhaTransmissao Local when it cannot be saved (nothing sent).
    void gravar(fiscal::NotaFiscal &nf);
    // Bytes of the authorisation batch message that would carry the signed document.
    static std::size_t tamanhoDoEnvio(const fiscal::NotaFiscal &nf);
    // Sends the prepared document synchronously. Returns when the authority processed it
    // (its protocol passed the digest check); raises FalhaTransmissao otherwise. The
    // authorised document (nfeProc) replaces the file's content.
    NfceEnvio transmitir(fiscal::NotaFiscal &nf);
    // Sends again the signed document saved in `arquivo` (same key, same signature), as
    // transmitir() does.
    NfceEnvio reenviar(const QString &chave, const QString &arquivo);

    // NFeStatusServico4: the authority's cStat (107 in operation, 108/109 paused). Raises
    // FalhaTransmissao when it cannot be asked.
    int statusServico();

    // Protocol consultation of a key. When `arquivoDocumento` names the signed document of that
    // key, an authorised verdict turns that file into the nfeProc. Raises FalhaTransmissao.
    NfceConsulta consultar(const QString &chave, const QString &arquivoDocumento = QString());

    // The web services as configured for this company (certificate, state, environment, CA,
    // exchange folder): the events and the number voiding go through them too.
    fiscal::exchange::WebServicesNFe &webServices() { return ws(); }

private:
    fiscal::exchange::WebServicesNFe &ws();
    // The opened certificate is the engine's.
    void usarCertificado();
    NfceEnvio enviarDocumento(fiscal::exchange::DocumentoNFe &doc);
    [[noreturn]] void falhou(const std::exception &e, bool envio);
    // The cStat of the last send's answer other than a batch status (0 when none), and its reason.
    int statusDoEnvio(std::string &motivo) const;
    NfceConsulta consultarSemClassificar(const QString &chave, const QString &arquivoDocumento);

    fiscal::NFeEngine &m_engine;
    NfceEngineSettings m_settings;
    std::shared_ptr<fiscal::exchange::Certificado> m_cert;
    fiscal::exchange::WebServicesNFe *m_ws = nullptr;  // the engine's, once this transmitter used it
};

} // namespace tkavlo::checkout
