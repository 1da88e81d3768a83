/*
 * Turns the JSON of one sale into a RoteiroVenda. lerArquivo loads the bytes and hands them to
 * ler, which checks the structure and keeps quantities and prices as text. The first problem found
 * throws through falha, so a caller never receives a half-read script.
 */
#include "app/RoteiroVenda.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <stdexcept>

namespace tkavlo {

namespace {

[[noreturn]] void falha(const QString &texto) { throw std::runtime_error(texto.toStdString()); }

// A number or a text in the script, as text ("2", "0,452").
QString texto(const QJsonValue &v, const QString &campo)
{
    // Absent and null both give an empty text, which leaves each caller to decide whether the
    // field is optional, has a default or is an error.
    if (v.isUndefined() || v.isNull())
        return {};
    if (v.isString())
        return v.toString();
    // Six decimals are written, then trailing zeros and a bare point are cut: 0.452 goes from
    // "0.452000" to "0,452", and 50 from "50.000000" to "50". The point is always there at first,
    // so the zero of 50 is kept.
    if (v.isDouble())
        return QString::number(v.toDouble(), 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$"))).replace(QLatin1Char('.'), QLatin1Char(','));
    falha(QStringLiteral("Roteiro: \"%1\" deve ser um texto ou um número.").arg(campo));
}

QJsonArray lista(const QJsonObject &o, const QString &campo)
{
    const QJsonValue v = o.value(campo);
    if (!v.isArray() || v.toArray().isEmpty())
        falha(QStringLiteral("Roteiro: \"%1\" deve ser uma lista com ao menos um elemento.").arg(campo));
    return v.toArray();
}

} // namespace

RoteiroVenda RoteiroVenda::ler(const QByteArray &json)
{
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        falha(QStringLiteral("Roteiro: JSON inválido (%1, posição %2).").arg(erro.errorString()).arg(erro.offset));
    const QJsonObject o = doc.object();
    RoteiroVenda r;
    bool ok = false;
    // Going through texto accepts both 1 and "1". A fraction such as 1.5 becomes "1,5", which
    // toInt refuses, and an absent field fails the same way.
    r.empresa = texto(o.value(QStringLiteral("empresa")), QStringLiteral("empresa")).toInt(&ok);
    if (!ok || r.empresa <= 0)
        falha(QStringLiteral("Roteiro: informe \"empresa\" (o código da empresa)."));
    r.usuario = o.value(QStringLiteral("usuario")).toString().trimmed();
    if (r.usuario.isEmpty())
        falha(QStringLiteral("Roteiro: informe \"usuario\"."));
    r.cpf = o.value(QStringLiteral("cpf")).toString().trimmed();
    for (const QJsonValue &v : lista(o, QStringLiteral("itens"))) {
        const QJsonObject i = v.toObject();
        Item item;
        item.codigoDeBarras = texto(i.value(QStringLiteral("codigo")), QStringLiteral("codigo")).trimmed();
        item.codProduto = texto(i.value(QStringLiteral("produto")), QStringLiteral("produto")).trimmed();
        // Equal answers mean that both codes are present or both absent, and either case is
        // refused. An element that is not an object reads as an empty one and stops here too.
        if (item.codigoDeBarras.isEmpty() == item.codProduto.isEmpty())
            falha(QStringLiteral("Roteiro: cada item leva \"codigo\" (código de barras) ou \"produto\" (código do produto)."));
        item.quantidade = texto(i.value(QStringLiteral("quantidade")), QStringLiteral("quantidade"));
        if (item.quantidade.isEmpty())
            item.quantidade = QStringLiteral("1");
        item.valor = texto(i.value(QStringLiteral("valor")), QStringLiteral("valor"));
        r.itens << item;
    }
    for (const QJsonValue &v : lista(o, QStringLiteral("pagamentos"))) {
        // Nothing is checked at this point: an absent "forma" or "valor" is passed on as empty
        // text.
        const QJsonObject p = v.toObject();
        r.pagamentos << Pagamento{p.value(QStringLiteral("forma")).toString(),
                                  texto(p.value(QStringLiteral("valor")), QStringLiteral("valor"))};
    }
    return r;
}

RoteiroVenda RoteiroVenda::lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        falha(QStringLiteral("Roteiro: não foi possível ler \"%1\" (%2).").arg(caminho, f.errorString()));
    return ler(f.readAll());
}

} // namespace tkavlo
