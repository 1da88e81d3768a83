#pragma once
// NFeEngine: the fiscal engine component. It owns the configuration, the document
// collection, the service table, the certificate and the web-service exchange.
//
//   eng.NotasFiscais.Add() ... fill ...;   // one NFC-e
//   eng.Enviar(1);                          // sign, validate, send, print the confirmed ones
//   eng.Consultar();                        // protocol consultation of the collection
//
// Every failure is an EFiscalError with the Portuguese message.
#include <functional>
#include <memory>
#include <string>

#include "fiscal/exchange/WebServices.h"
#include "model/configuracoes.hpp"
#include "model/nota_fiscal.hpp"
#include "qrcode/qrcode.hpp"
#include "services/nfe_servicos.hpp"

namespace tkavlo::fiscal {

// The web-service operations on the engine's collection: each run maps the documents onto
// the exchange layer and the results back into the model (procNFe, XMLOriginal, files).
// Results stay readable until the next run of the same operation.
class WebServicesEngine {
public:
    explicit WebServicesEngine(NFeEngine& engine) : engine_(engine) {}

    // Authorisation, then the receipt query when a receipt number came back; raises the
    // authority's reason when no verdict is attached.
    bool AutorizarOuFalhar(const std::string& lote, bool sincrono = true);
    // Authorisation run alone: true on 104 + processed protocol, or 103 with a receipt.
    bool PedirAutorizacao(const std::string& lote, bool sincrono = true);
    // Receipt query loop: true when at least one document is confirmed.
    bool Retorno(const std::string& recibo);
    // Protocol consultation of a key: true when the status is processed or cancelled; a
    // document of the collection with that key gets the protocol (and is saved).
    bool Consulta(const std::string& chave);

    const exchange::ResultadoEnviar& ResultadoEnviar() const { return exchange().resultadoEnviar(); }
    const exchange::ResultadoRetorno& ResultadoRetorno() const { return exchange().resultadoRetorno(); }
    const exchange::ResultadoConsulta& ResultadoConsulta() const { return exchange().resultadoConsulta(); }

    // The exchange layer with the engine's current settings applied (certificate, state,
    // environment, layout version, folders, transport): every operation goes through it.
    exchange::WebServicesNFe& Configurado();

private:
    template <class Operacao>
    bool Executar(Operacao op);
    exchange::WebServicesNFe& exchange() const;

    NFeEngine& engine_;
    mutable std::unique_ptr<exchange::WebServicesNFe> ws_;
};

class NFeEngine {
public:
    NFeEngine() : NotasFiscais(Configuracoes, this), webServices_(*this) {}
    NFeEngine(const NFeEngine&) = delete;
    NFeEngine& operator=(const NFeEngine&) = delete;

    tkavlo::fiscal::Configuracoes Configuracoes;
    tkavlo::fiscal::NotasFiscais NotasFiscais;

    // The service table, with the current file and schema settings applied.
    NFeServicos& Servicos();
    // QR code / consultation address with the current token settings.
    QRCodeNFCe QRCode() { return QRCodeNFCe(Servicos(), Configuracoes.Geral); }

    // The certificate of Configuracoes.Certificados (folder, serial number, PIN); opened on
    // first use and again whenever those settings change.
    std::shared_ptr<const exchange::Certificado> Certificado();
    // Uses `certificado`, already opened by the application, as the one of the current
    // Configuracoes.Certificados (it is opened again only when those settings change).
    void UsarCertificado(std::shared_ptr<const exchange::Certificado> certificado);

    WebServicesEngine& WebServices() { return webServices_; }

    // Signs and validates every document, sends the batch (model 65: exactly one document)
    // and, when `imprimir` is on and the Imprimir hook is set, calls it for every document
    // whose status is in the confirmed set. Raises when the send ends without a verdict.
    bool Enviar(int lote = 1, bool imprimir = true, bool sincrono = true);

    // With a key: empties the collection and consults that key. Without: consults the key of
    // every document of the collection (raises "ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave
    // Informada!" when it is empty). True when every consultation found the document
    // processed or cancelled; an unknown key gives false and changes nothing.
    bool Consultar(const std::string& chave = "");

    // Hooks. Imprimir: receipt printing of a confirmed document (the receipt module plugs in
    // here). AntesDeAssinar: when set, replaces the issuer-CNPJ check before signing.
    // Log: exchange progress lines (never the PIN or the CSC). Esperar: the receipt-query
    // waits (default: sleep).
    std::function<void(NotaFiscal&)> Imprimir;
    std::function<void(NotaFiscal&)> AntesDeAssinar;
    std::function<void(const std::string&)> Log;
    std::function<void(int ms)> Esperar;

private:
    NFeServicos servicos_;
    WebServicesEngine webServices_;
    std::shared_ptr<const exchange::Certificado> certificado_;
    std::string certPasta_, certSerie_, certSenha_;
};

}  // namespace tkavlo::fiscal
