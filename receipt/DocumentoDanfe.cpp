#include "DocumentoDanfe.h"

#include "BlocosDanfe.h"

#include "engine.hpp"
#include "reports/BrazilianMasks.h"
#include "reports/ReportError.h"

namespace tkavlo::receipt {

const fiscal::NFe &documentoDanfe(const fiscal::NFe *nfe, fiscal::NFeEngine *engine)
{
    if (nfe)
        return *nfe;
    if (engine && engine->NotasFiscais.Count() > 0)
        return engine->NotasFiscais.Items(0).NFe;
    throw reports::ReportError(QStringLiteral("Componente NFe não atribuído"));
}

EnderecosDanfe enderecosDanfe(const fiscal::NFe &n, fiscal::NFeEngine *engine)
{
    EnderecosDanfe e{qs(n.infNFeSupl.qrCode), qs(n.infNFeSupl.urlChave)};
    if (!engine)
        return e;
    fiscal::QRCodeNFCe qr = engine->QRCode();
    if (e.qrCode.isEmpty()) {
        const std::string destinatario = !n.dest.idEstrangeiro.empty()
                                             ? n.dest.idEstrangeiro
                                             : reports::alphanumericsOf(qs(n.dest.CNPJCPF)).toStdString();
        e.qrCode = QString::fromStdString(qr.GetURLQRCode(n.ide.cUF, n.ide.tpAmb, chaveAcesso(n).toStdString(),
                                                          destinatario, n.ide.dEmi, n.total.icmsTot.vNF,
                                                          n.total.icmsTot.vICMS, n.signature.DigestValue,
                                                          n.infNFe.versao));
    }
    if (e.urlChave.isEmpty())
        e.urlChave = QString::fromStdString(qr.GetURLConsultaNFCe(n.ide.cUF, n.ide.tpAmb, n.infNFe.versao));
    return e;
}

} // namespace tkavlo::receipt
