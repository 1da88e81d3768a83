/*
 * Brings whatever the caller holds (XML text, a note, a model or an engine) down to one
 * fiscal::NFe value, and works out the facts printed around it. The document functions chain from
 * engine to note to XML text, and the last of them does the parsing. cancelamentoDoXml stands
 * apart and scans an event XML by itself, while enderecosDanfe fills in the two addresses
 * afterwards. Nothing is kept between calls.
 */
#include "DocumentoDanfe.h"

#include "BlocosDanfe.h"

#include "engine.hpp"
#include "reports/BrazilianMasks.h"
#include "reports/ReportError.h"
#include "xml/nfe_reader.hpp"

#include <QXmlStreamReader>


namespace tkavlo::receipt {

fiscal::NFe documentoDoXml(std::string_view xml)
{
    const std::string texto = fiscal::PrepararTextoXml(xml);
    return fiscal::LerNFe(texto);
}

fiscal::NFe documentoDaNota(const fiscal::NotaFiscal &nota)
{
    // The signed text is preferred, and the original one serves only when no signed text is held.
    const std::string &xml = !nota.XMLAssinado().empty() ? nota.XMLAssinado() : nota.XMLOriginal();
    if (xml.empty())
        return nota.NFe;
    return documentoDoXml(xml);
}

fiscal::NFe documentoDanfe(const fiscal::NFe *nfe, fiscal::NFeEngine *engine)
{
    // A given document wins even when the engine holds notes. From the engine only the first note
    // is taken; any others are ignored.
    if (nfe)
        return *nfe;
    if (engine && engine->NotasFiscais.Count() > 0)
        return documentoDaNota(engine->NotasFiscais.Items(0));
    throw reports::ReportError(QStringLiteral("Componente NFe não atribuído"));
}

bool contingenciaPendente(const fiscal::NFe &n)
{
    return n.ide.tpEmis != fiscal::TpEmis::teNormal && !temProtocolo(n);
}

CancelamentoDanfe cancelamentoDoXml(std::string_view procEventoNFe)
{
    // The view is copied with its explicit length, so the text needs no terminating zero.
    QXmlStreamReader r(QByteArray(procEventoNFe.data(), static_cast<qsizetype>(procEventoNFe.size())));
    // Set between the start and end of retEvento. The request part of the event can carry a
    // tpEvento too, and without this gate its fields would mix with the authority's answer.
    bool noRetorno = false;
    QString cStat, tpEvento;
    CancelamentoDanfe c;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"retEvento")
            noRetorno = true;
        else if (r.isEndElement() && r.name() == u"retEvento")
            break;
        else if (noRetorno && r.isStartElement()) {
            const QStringView nome = r.name();
            if (nome == u"cStat")
                cStat = r.readElementText().trimmed();
            else if (nome == u"tpEvento")
                tpEvento = r.readElementText().trimmed();
            else if (nome == u"nProt")
                c.nProt = r.readElementText().trimmed();
            else if (nome == u"dhRegEvento")
                c.dhRegEvento = fiscal::DataHora::Ler(r.readElementText().trimmed().toStdString()).value_or(fiscal::DataHora{});
        }
    }
    const bool registrado = cStat == u"135" || cStat == u"136" || cStat == u"155";
    // An answer without a tpEvento is judged on its status alone; one that names another event
    // type is refused.
    const bool cancelamento = tpEvento.isEmpty() || tpEvento == u"110111" || tpEvento == u"110112";
    // A parse error discards fields already read. Reading stops at the closing retEvento, so
    // malformed text after it goes unnoticed.
    if (r.hasError() || !registrado || !cancelamento)
        return {};
    return c;
}

EnderecosDanfe enderecosDanfe(const fiscal::NFe &n, fiscal::NFeEngine *engine)
{
    // Each address is completed on its own: a document may bring one and have the other asked of
    // the engine.
    EnderecosDanfe e{qs(n.infNFeSupl.qrCode), qs(n.infNFeSupl.urlChave)};
    if (!engine)
        return e;
    fiscal::QrCodeNfce qr = engine->QRCode();
    if (e.qrCode.isEmpty()) {
        // The foreign identification goes in as written, a CNPJ or CPF without its punctuation.
        // With neither, the recipient is an empty string.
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
