/*
 * Turns the data of a fiscal document into the text pieces and the logo of a printed receipt. The
 * functions keep no state and can be called in any order. Address and consumer fields are read
 * through qs, which trims them, so a field holding just blanks counts as absent.
 */
#include "BlocosDanfe.h"

#include "DanfeFormatos.h"

#include "reports/BrazilianMasks.h"

#include "key/chave.hpp"

#include <QFileInfo>

namespace tkavlo::receipt {

QString qs(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).trimmed(); }

// Each part brings its own separator, so a missing one leaves no stray mark: with street, number,
// city and state the line reads "Rua A, 100 - Santos - SP".
QString linhaEnderecoEmitente(const fiscal::Emit &emit, bool comIE)
{
    const fiscal::Endereco &e = emit.EnderEmit;
    QString linha = qs(e.xLgr);
    if (!qs(e.nro).isEmpty())
        linha += QStringLiteral(", ") + qs(e.nro);
    if (!qs(e.xCpl).isEmpty())
        linha += u' ' + qs(e.xCpl);
    if (!qs(e.xBairro).isEmpty())
        linha += u' ' + qs(e.xBairro);
    if (!qs(e.xMun).isEmpty())
        linha += QStringLiteral(" - ") + qs(e.xMun);
    if (!qs(e.UF).isEmpty())
        linha += QStringLiteral(" - ") + qs(e.UF);
    // A postal code of zeros counts as missing, and so does one without digits, since an empty
    // string converts to 0.
    if (reports::digitsOf(qs(e.CEP)).toLongLong() > 0)
        linha += u' ' + reports::formatCep(qs(e.CEP));
    if (!qs(e.fone).isEmpty())
        linha += QStringLiteral(" Fone: ") + reports::formatFone(qs(e.fone));
    if (comIE && !qs(emit.IE).isEmpty())
        linha += QStringLiteral(" I.E.: ") + formatarIE(qs(emit.IE));
    return linha;
}

QString viaDanfe(const DANFCeSettings &cfg)
{
    return cfg.ViaConsumidor ? QStringLiteral("Via Consumidor") : QStringLiteral("Via do Estabelecimento");
}

bool consumidorIdentificado(const fiscal::Dest &dest)
{
    return !qs(dest.idEstrangeiro).isEmpty() || !qs(dest.CNPJCPF).isEmpty();
}

QString identificacaoConsumidor(const fiscal::Dest &dest, const QString &rotuloEstrangeiro)
{
    if (!qs(dest.idEstrangeiro).isEmpty())
        return QStringLiteral("CONSUMIDOR %1 Estrangeiro: ").arg(rotuloEstrangeiro) + qs(dest.idEstrangeiro);
    // Counted in characters without the mask, so a CPF written with its mask is still a CPF.
    const QString doc = reports::alphanumericsOf(qs(dest.CNPJCPF));
    if (doc.isEmpty())
        return QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
    // A CPF has 11 digits and a CNPJ 14 characters: "111.222.333-44" shrinks from 14 characters to
    // 11 and takes this branch.
    if (doc.size() < 12)
        return QStringLiteral("CONSUMIDOR CPF: ") + reports::formatCpf(doc);
    return QStringLiteral("CONSUMIDOR CNPJ: ") + reports::formatCnpj(doc);
}

QString enderecoConsumidor(const fiscal::Dest &dest)
{
    const fiscal::Endereco &e = dest.EnderDest;
    QStringList partes;
    for (const std::string *p : {&e.xLgr, &e.nro, &e.xCpl, &e.xBairro, &e.xMun})
        if (!qs(*p).isEmpty())
            partes << qs(*p);
    return partes.join(u' ');
}

QString chaveAcesso(const fiscal::NFe &nfe)
{
    QString chave = QString::fromStdString(fiscal::ChaveDe(nfe.infNFe.ID));
    // An access key has 44 digits; when the ID yields another length, the key stored with the
    // protocol is used instead.
    if (chave.size() != 44)
        chave = QString::fromStdString(fiscal::ChaveDe(nfe.procNFe.chNFe));
    return chave;
}

bool temProtocolo(const fiscal::NFe &nfe) { return !qs(nfe.procNFe.nProt).isEmpty(); }

QString quebrarLinhas(const QString &texto) { return QString(texto).replace(u';', u'\n'); }

QImage carregarLogo(const QString &logo)
{
    if (logo.trimmed().isEmpty())
        return QImage();
    QImage img;
    // The setting holds either a file path or the image bytes themselves, one per character, which
    // toLatin1 turns back into bytes. Data that can't be decoded gives a null image.
    if (QFileInfo::exists(logo))
        img.load(logo);
    else
        img.loadFromData(logo.toLatin1());
    return img;
}

} // namespace tkavlo::receipt
