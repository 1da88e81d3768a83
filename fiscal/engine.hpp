#pragma once
// NFeEngine: the fiscal engine component. It owns the configuration, the document
// collection and the service table; the signing / web-service layer adds its operations
// (Assinar, Validar, Enviar, Consultar) on top of these members.
#include "model/configuracoes.hpp"
#include "model/nota_fiscal.hpp"
#include "qrcode/qrcode.hpp"
#include "services/nfe_servicos.hpp"

namespace tkavlo::fiscal {

class NFeEngine {
public:
    NFeEngine() : NotasFiscais(Configuracoes) {}
    NFeEngine(const NFeEngine&) = delete;
    NFeEngine& operator=(const NFeEngine&) = delete;

    tkavlo::fiscal::Configuracoes Configuracoes;
    tkavlo::fiscal::NotasFiscais NotasFiscais;

    // The service table, with the current file and schema settings applied.
    NFeServicos& Servicos();
    // QR code / consultation address with the current token settings.
    QRCodeNFCe QRCode() { return QRCodeNFCe(Servicos(), Configuracoes.Geral); }

private:
    NFeServicos servicos_;
};

}  // namespace tkavlo::fiscal
