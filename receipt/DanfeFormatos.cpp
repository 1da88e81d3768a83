/*
 * Turns model values into the text printed on the receipt: amounts, quantities, dates, keys,
 * documents and code names. Money and fractional quantities start from the decimal's own fixed
 * text and get Brazilian separators in groupedDecimal(), while unit values and masked quantities
 * go through the report's number masks. The functions keep no state between calls beyond constant
 * tables. Dates take two steps: noFusoDoEmitente() moves the instant to the issuer's time zone,
 * and formatarDataHora() prints the fields as they stand.
 */
#include "DanfeFormatos.h"

#include "reports/BrazilianMasks.h"
#include "reports/DisplayFormat.h"

#include "core/fuso_horario.hpp"
#include "key/chave.hpp"

#include <QDateTime>
#include <QMap>
#include <QTimeZone>

namespace tkavlo::receipt {
namespace {

QString groupedDecimal(const std::string &fixed)  // "-1234.56" -> "-1.234,56"
{
    QString text = QString::fromStdString(fixed);
    const bool negative = text.startsWith(u'-');
    // The sign is set aside while grouping; counted as a digit, it would turn "-123.45" into
    // "-.123,45".
    if (negative)
        text.remove(0, 1);
    const QString intPart = text.section(u'.', 0, 0);
    const QString decPart = text.section(u'.', 1, 1);
    QString grouped;
    for (int i = 0; i < intPart.size(); ++i) {
        if (i > 0 && (intPart.size() - i) % 3 == 0)
            grouped += u'.';
        grouped += intPart[i];
    }
    if (!decPart.isEmpty())
        grouped += u',' + decPart;
    return negative ? u'-' + grouped : grouped;
}

// 3 gives ",0.000" and 0 gives ",0", with no decimal part.
QString decimalsMask(int casas)
{
    return casas > 0 ? QStringLiteral(",0.") + QString(casas, u'0') : QStringLiteral(",0");
}

} // namespace

QString formatarValor(fiscal::Decimal4 v) { return groupedDecimal(v.Formatar(2)); }

QString formatarQuantidade(fiscal::Decimal4 q, const CasasDecimais &casas)
{
    // Whole quantities print without decimals, mask or thousands separator: 2 stays "2" under any
    // setting. This also means that the loop below sees a non-zero fraction.
    if (q.Bruto() % fiscal::Decimal4::Escala == 0)
        return QString::number(q.Bruto() / fiscal::Decimal4::Escala);
    // A weighed quantity prints as stored (0,452 kg), so that quantity x price gives the
    // line total: never fewer decimals than the value has.
    int significativas = 4;
    // Counts the decimals in use by dropping trailing zeros from the stored integer: 0.452 is held
    // as 4520, so 3 remain.
    for (int64_t resto = q.Bruto(); significativas > 0 && resto % 10 == 0; resto /= 10)
        --significativas;
    if (casas.formato == CasasDecimais::Formato::Mascara) {
        const QString texto = reports::formatNumber(q.ComoDouble(), casas.mask_qCom);
        // A mask that shows fewer decimals than needed is passed over: ",0.00" would print 0.452
        // as "0,45", so the line below prints "0,452" instead.
        if (texto.section(u',', 1).size() >= significativas)
            return texto;
    }
    // The setting acts as a minimum: with qCom at 2, 1.5 prints as "1,50" and 0.452 keeps its 3
    // decimals.
    return groupedDecimal(q.Formatar(std::max(std::clamp(casas.qCom, 0, 4), significativas)));
}

QString formatarValorUnitario(double v, const CasasDecimais &casas)
{
    // Outside mask mode the count is held within 0 to 10 decimals.
    const QString mask = casas.formato == CasasDecimais::Formato::Mascara ? casas.mask_vUnCom
                                                                          : decimalsMask(std::clamp(casas.vUnCom, 0, 10));
    return reports::formatNumber(v, mask);
}

fiscal::DataHora noFusoDoEmitente(const fiscal::DataHora &d, const fiscal::Emit &emit)
{
    const QTimeZone zona(QByteArray::fromStdString(fiscal::FusoHorarioDaUF(emit.EnderEmit.UF, emit.EnderEmit.cMun)));
    // Without an offset the fields do not identify an instant, so there is nothing to convert and
    // the date is returned as it came.
    if (d.Vazia() || !d.offsetMinutos || !zona.isValid())
        return d;
    const long long instante = d.Instante();
    // The offset is looked up for that very instant, so daylight saving in force on the date
    // counts. Qt gives seconds and NoOffset() receives minutes: -10800 becomes -180, and 10:00 at
    // offset zero becomes 07:00.
    return d.NoOffset(zona.offsetFromUtc(QDateTime::fromSecsSinceEpoch(instante, Qt::UTC)) / 60);
}

QString formatarDataHora(const fiscal::DataHora &d)
{
    if (d.Vazia())
        return QString();
    return QString::asprintf("%02d/%02d/%04d %02d:%02d:%02d", d.dia, d.mes, d.ano, d.hora, d.minuto, d.segundo);
}

QString formatarChave(const QString &chave)
{
    const QString digits = QString::fromStdString(fiscal::ChaveDe(chave.toStdString()));
    QStringList groups;
    // If the digit count is not a multiple of four, the last group is shorter.
    for (int i = 0; i < digits.size(); i += 4)
        groups << digits.mid(i, 4);
    return groups.join(u' ');
}

// Pads on the left and does not cut: 124 with 9 digits gives "000000124", while 1234 with 3 stays
// "1234".
QString zeros(qint64 numero, int digitos) { return QStringLiteral("%1").arg(numero, digitos, 10, QChar(u'0')); }

QString formatarCpfCnpj(const QString &documento)
{
    const QString digits = reports::alphanumericsOf(documento);
    // Eleven characters after punctuation is dropped mean a CPF; any other length takes the CNPJ
    // format.
    return digits.size() == 11 ? reports::formatCpf(digits) : reports::formatCnpj(digits);
}

QString formatarIE(const QString &ie)
{
    // State registrations have a mask per state; grouping by three reads well for all.
    const QString digits = reports::digitsOf(ie);
    if (digits.isEmpty() || digits.size() != ie.trimmed().size())
        return ie.trimmed();  // "ISENTO" or an already masked number
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u'.';
        out += digits[i];
    }
    return out;
}

QString textoFormaPagamento(const QString &tPag, const QString &xPag)
{
    static const QMap<QString, QString> textos{
        {"01", "Dinheiro"}, {"02", "Cheque"}, {"03", "Cartão de Crédito"}, {"04", "Cartão de Débito"},
        {"05", "Crédito Loja"}, {"10", "Vale Alimentação"}, {"11", "Vale Refeição"}, {"12", "Vale Presente"},
        {"13", "Vale Combustível"}, {"14", "Duplicata Mercantil"}, {"15", "Boleto Bancário"},
        {"16", "Deposito Bancário"}, {"17", "Pagamento Instantâneo (PIX)"}, {"18", "Transferência Bancária"},
        {"19", "Programa Fidelidade"}, {"90", "Sem Pagamento"}, {"98", "Regime Especial NFF"}};
    if (tPag == u"99")
        return xPag.trimmed().isEmpty() ? QStringLiteral("Outro") : xPag.trimmed();
    // A known code ignores xPag; an unknown one falls back to it, or to "Outro" when it is blank.
    return textos.value(tPag, xPag.trimmed().isEmpty() ? QStringLiteral("Outro") : xPag.trimmed());
}

QString textoBandeira(const QString &tBand)
{
    // Card brand codes of the NF-e payment group (codes 01 to 27, 99 others).
    static const char *const nomes[] = {"Visa", "Mastercard", "American Express", "Sorocred", "Diners Club", "Elo",
                                        "Hipercard", "Aura", "Cabal", "Alelo", "Banes Card", "CalCard", "Credz",
                                        "Discover", "GoodCard", "GreenCard", "Hiper", "JcB", "Mais", "MaxVan",
                                        "Policard", "RedeCompras", "Sodexo", "ValeCard", "Verocheque", "VR", "Ticket"};
    bool ok = false;
    // Read as a number, so "1" and "01" name the same brand.
    const int code = tBand.toInt(&ok);
    if (!ok)
        return QString();
    // The table's order is the code itself, shifted by one, so a new name must go in at its code's
    // position and this limit must follow the table's size.
    if (code >= 1 && code <= 27)
        return QString::fromUtf8(nomes[code - 1]);
    return code == 99 ? QStringLiteral("Outros") : QString();
}

} // namespace tkavlo::receipt
