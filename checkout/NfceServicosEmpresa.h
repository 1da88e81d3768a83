#pragma once
// One company's tax-authority services outside a sale (events, number voiding): the engine
// configured as for an issue of a given month, the certificate open, the web services ready.
#include "checkout/NfceSettings.h"
#include "data/Sql.h"

#include <QDate>
#include <QSqlDatabase>

#include <memory>

namespace tkavlo::fiscal {
class NFeEngine;
namespace exchange {
class Certificado;
class WebServicesNFe;
}
}

namespace tkavlo::checkout {

class NfceTransmitter;

class NfceServicosEmpresa {
public:
    // Raises with the Portuguese reason: unknown company, a record or setting that would stop
    // an issue (NfceConfigurator::preflight), a certificate that cannot be used.
    NfceServicosEmpresa(QSqlDatabase db, int codGerenciador, const NfceLocalSettings &local, const QDate &mes);
    ~NfceServicosEmpresa();

    const sql::Row &gerenciador() const { return m_gerenciador; }
    fiscal::NFeEngine &engine() { return *m_engine; }
    const NfceEngineSettings &settings() const { return m_settings; }
    const fiscal::exchange::Certificado &certificado() const { return *m_certificado; }
    fiscal::exchange::WebServicesNFe &webServices();
    std::string pastaSchemas() const;

private:
    sql::Row m_gerenciador;
    std::unique_ptr<fiscal::NFeEngine> m_engine;
    NfceEngineSettings m_settings;
    std::shared_ptr<fiscal::exchange::Certificado> m_certificado;
    std::unique_ptr<NfceTransmitter> m_transmissor;
};

} // namespace tkavlo::checkout
