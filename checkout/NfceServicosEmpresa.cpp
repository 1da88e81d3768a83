/*
 * Builds one company's fiscal services wholly in the constructor, each step feeding the next. The
 * company row goes through the preflight before it configures the engine, the resulting settings
 * open the certificate, and the transmitter takes engine, settings and certificate. A throw at any
 * step leaves no object, so the accessors dereference their pointers unchecked.
 */
#include "checkout/NfceServicosEmpresa.h"

#include "checkout/NfceConfigurator.h"
#include "checkout/NfceTransmitter.h"
#include "engine.hpp"

#include <stdexcept>

namespace tkavlo::checkout {

NfceServicosEmpresa::NfceServicosEmpresa(QSqlDatabase db, int codGerenciador, const NfceLocalSettings &local,
                                         const QDate &mes)
    : m_engine(std::make_unique<fiscal::NFeEngine>())
{
    m_gerenciador =
        sql::select(db, QStringLiteral("select * from GERENCIADOR where COD_GERENCIADOR = ?"), {codGerenciador}).value(0);
    if (m_gerenciador.isEmpty())
        throw std::runtime_error(QStringLiteral("Empresa %1 não cadastrada.").arg(codGerenciador).toStdString());
    if (const QStringList problemas = NfceConfigurator::preflight(m_gerenciador, local); !problemas.isEmpty())
        throw std::runtime_error(problemas.join(QLatin1Char('\n')).toStdString());
    NfceConfigurator::applyFixedSettings(*m_engine);
    m_settings = NfceConfigurator().configure(*m_engine, m_gerenciador, mes, local);
    m_certificado = NfceTransmitter::abrirCertificado(m_settings);
    m_transmissor = std::make_unique<NfceTransmitter>(*m_engine, m_settings, m_certificado);
}

// Defined here because the header only forward-declares NFeEngine and NfceTransmitter, and
// unique_ptr needs complete types to delete them. The transmitter, declared last, is destroyed
// before the engine.
NfceServicosEmpresa::~NfceServicosEmpresa() = default;

fiscal::exchange::WebServicesNFe &NfceServicosEmpresa::webServices() { return m_transmissor->webServices(); }

std::string NfceServicosEmpresa::pastaSchemas() const { return m_engine->Configuracoes.PastaSchemas(); }

} // namespace tkavlo::checkout
