/*
 * Lays out an operation's receipt as text lines for a given column width, leaving the formatting
 * tags inside the strings. comprovanteOperacao takes the totals and payments from the sale, and
 * the two helpers fit headings and payment lines to the width.
 */
#include "ComprovanteOperacao.h"

namespace tkavlo::tef {

QString centralizar(const QString &texto, int colunas, QChar preenchimento)
{
    const QString t = texto.left(colunas);
    // With 40 columns and 13 characters, 13 fill characters go before the text and 14 after it.
    const int antes = (colunas - static_cast<int>(t.size())) / 2;
    return QString(antes, preenchimento) + t + QString(colunas - antes - t.size(), preenchimento);
}

QString linhaTresPartes(const QString &a, const QString &b, const QString &c, int colunas)
{
    // Joined before cutting, so the limit falls on the whole line and the last part is shortened
    // first. If the cut removes both separators, one part is left and is simply padded.
    const QString junto = (a + QLatin1Char('|') + b + QLatin1Char('|') + c).left(colunas).trimmed();
    const QStringList partes = junto.split(QLatin1Char('|'));
    if (partes.size() < 2)
        return junto.leftJustified(colunas, QLatin1Char(' '));
    int texto = 0;
    for (const QString &p : partes)
        texto += static_cast<int>(p.size());
    const int lacunas = static_cast<int>(partes.size()) - 1;
    // For 40 columns and parts of 8, 5 and 4 characters, 23 blanks remain: 11 in the first gap and
    // 12 in the second.
    const int brancos = qMax(lacunas, colunas - texto);
    QString out = partes[0];
    for (int i = 1; i < partes.size(); ++i) {
        // the odd blank goes to the last gap
        const int n = brancos / lacunas + (i == lacunas ? brancos % lacunas : 0);
        out += QString(n, QLatin1Char(' ')) + partes[i];
    }
    return out;
}

QStringList comprovanteOperacao(const TVenda &v, int w)
{
    const auto n = [](const QString &t) { return QStringLiteral("<n>") + t + QStringLiteral("</n>"); };
    QStringList l;
    l << centralizar(QStringLiteral(" COMPROVANTE DE OPERAÇÃO "), w, QLatin1Char('-'))
      << QStringLiteral("Número: ") + n(QStringLiteral("%1").arg(v.NumOperacao, 6, 10, QLatin1Char('0')))
      << QStringLiteral("Data/Hora: ") + n(v.DHInicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))
      << QStringLiteral("</linha_simples>") << QString()
      << QStringLiteral("Valor Inicial...: ") + n(formatoBr(v.ValorInicial))
      << QStringLiteral("Total Descontos.: ") + n(formatoBr(v.TotalDesconto))
      << QStringLiteral("Total Acréscimos: ") + n(formatoBr(v.TotalAcrescimo)) << QStringLiteral("</linha_simples>")
      << QStringLiteral("VALOR FINAL.....: ") + n(formatoBr(v.TotalVenda())) << QString()
      << centralizar(QStringLiteral(" Pagamentos "), w, QLatin1Char('-'));
    for (int i = 0; i < v.Pagamentos.Count(); ++i) {
        const TPagamento &p = *v.Pagamentos.Objects(i);
        // Cancelled payments are still in the list, so they have to be skipped here.
        if (!p.Cancelada)
            l << linhaTresPartes(TextoFormaPagamento(p.TipoPagamento), formatoBr(p.ValorPago), p.Rede, w);
    }
    l << QStringLiteral("</linha_simples>") << QStringLiteral("Total Pago......: ") + n(formatoBr(v.TotalPago()));
    if (v.Troco() > 0)
        l << QStringLiteral("Troco...........: ") + n(formatoBr(v.Troco()));
    l << QStringLiteral("</linha_dupla>") << QStringLiteral("</corte>");
    return l;
}

} // namespace tkavlo::tef
