/*
 * Holds a sale with its payments and saves it to an INI file from which it can be restored. Gravar
 * and Ler mirror each other in sections, keys and number formats, so a change to one needs the
 * same change in the other. Payments go into numbered sections without gaps, because reading stops
 * at the first missing number. Leitor turns missing or unreadable entries into defaults, so
 * loading an absent file gives a free sale without payments instead of an error. The list owns its
 * payments and hands out plain pointers to them.
 */
#include "VendaClass.h"
#include "device/TefError.h"

#include <QSaveFile>
#include <QTextStream>

#define SI_CONVERT_ICU // the converter libsimpleini is built with
#include <SimpleIni.h>

namespace tkavlo::tef {

const FormaPagamento cPagamentos[7] = {
    {"01", "Dinheiro"},          {"02", "Cheque"},         {"03", "Cartão de Crédito"},
    {"04", "Cartão de Débito"},  {"05", "Carteira Digital"}, {"06", "Vale Refeição"},
    {"99", "Outros"},
};

// An unknown code gives an empty text, so TextoFormaPagamento turns "03" into "03 - Cartão de
// Crédito" but "42" into "42 - ".
QString DescricaoTipoPagamento(const QString &codigo)
{
    for (const auto &f : cPagamentos)
        if (codigo == QLatin1String(f.codigo))
            return QString::fromUtf8(f.descricao);
    return {};
}

QString TextoFormaPagamento(const QString &codigo)
{
    return codigo + QStringLiteral(" - ") + DescricaoTipoPagamento(codigo);
}

QString nomeStatusVenda(TStatusVenda status)
{
    // Indexed by the status without a range check, so the names must follow the enum's order. Ler
    // keeps a stored number outside the range from getting this far.
    static const char *nomes[] = {"stsLivre",       "stsIniciada",     "stsEmPagamento", "stsCancelada",
                                  "stsAguardandoTEF", "stsOperacaoTEF", "stsFinalizada"};
    return QString::fromLatin1(nomes[status]);
}

QString situacaoParaOperador(TStatusVenda status)
{
    switch (status) {
    case stsLivre: return QStringLiteral("Caixa livre: informe o valor da próxima venda.");
    case stsIniciada: return QStringLiteral("Venda em andamento: confira o valor e clique em \"Pagamentos\".");
    case stsEmPagamento: return QStringLiteral("Recebendo os pagamentos: inclua cada forma de pagamento da venda.");
    case stsCancelada: return QStringLiteral("Venda cancelada: pressione ESC para liberar o caixa.");
    case stsAguardandoTEF: return QStringLiteral("Aguardando o cartão: siga as instruções da maquininha (pinpad).");
    case stsOperacaoTEF: return QStringLiteral("Operação com cartão em andamento: aguarde.");
    case stsFinalizada: return QStringLiteral("Venda concluída: pressione ESC para liberar o caixa.");
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new status has no text.
    return {};
}

void TPagamento::Clear()
{
    // A cleared payment counts as cash, whereas Ler falls back to "99" when the file does not name
    // a type.
    TipoPagamento = QStringLiteral("01");
    ValorPago = 0;
    Hora = QDateTime();
    NSU.clear();
    Rede.clear();
    RedeCNPJ.clear();
    Acrescimo = Desconto = Saque = 0;
    Confirmada = Cancelada = false;
}

TPagamento *TListaPagamentos::New()
{
    auto *p = Add(std::make_unique<TPagamento>());
    p->Hora = QDateTime::currentDateTime();
    return p;
}

// The list takes ownership. The returned pointer stays good while the list grows, since only the
// owning pointers move, and ends with the payment's removal.
TPagamento *TListaPagamentos::Add(std::unique_ptr<TPagamento> p)
{
    m_itens.push_back(std::move(p));
    return m_itens.back().get();
}

TPagamento *TListaPagamentos::Insert(int i, std::unique_ptr<TPagamento> p)
{
    // i must lie between 0 and the number of payments; the latter appends.
    return m_itens.insert(m_itens.begin() + i, std::move(p))->get();
}

// All three fields must match, and the first match wins, even one already cancelled. The value is
// converted once so that both sides are compared as Dinheiro and not as raw doubles.
TPagamento *TListaPagamentos::AcharPagamento(const QString &rede, const QString &nsu, double valor) const
{
    const Dinheiro alvo = paraDinheiro(valor);
    for (const auto &p : m_itens)
        if (p->Rede == rede && p->NSU == nsu && p->ValorPago == alvo)
            return p.get();
    return nullptr;
}

bool TListaPagamentos::ConfirmarPagamento(const QString &rede, const QString &nsu, double valor)
{
    TPagamento *p = AcharPagamento(rede, nsu, valor);
    if (p)
        p->Confirmada = true;
    return p != nullptr;
}

bool TListaPagamentos::CancelarPagamento(const QString &rede, const QString &nsu, double valor)
{
    TPagamento *p = AcharPagamento(rede, nsu, valor);
    if (p)
        p->Cancelada = true;
    return p != nullptr;
}

// Cancelled payments stay in the list but do not count: 50.00 plus a cancelled 30.00 gives 50.00.
// Payments still unconfirmed are included.
double TListaPagamentos::TotalPago() const
{
    Dinheiro soma = 0;
    for (const auto &p : m_itens)
        if (!p->Cancelada)
            soma += p->ValorPago;
    return arredonda2(emDouble(soma));
}

// Leaves m_arquivo alone, so the emptied sale can still be saved to or read from the same file.
void TVenda::Clear()
{
    NumOperacao = 0;
    Status = stsLivre;
    DHInicio = QDateTime();
    ValorInicial = TotalAcrescimo = TotalDesconto = 0;
    Pagamentos.Clear();
}

namespace {

const QString kFormatoData = QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz");

// An unset date is written as "0", which Leitor::data reads back as unset and not as a missing
// value.
QString textoData(const QDateTime &d) { return d.isValid() ? d.toString(kFormatoData) : QStringLiteral("0"); }
QString textoDinheiro(Dinheiro v) { return QString::number(emDouble(v), 'f', 4); }
// Seventeen significant digits are enough to read back exactly the same double.
QString textoDouble(double v) { return QString::number(v, 'g', 17); }
QString textoBool(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }
// Pads to three digits: 0 gives Pagto000 and 12 gives Pagto012. Gravar and Ler both take their
// section names from here.
QString secaoPagamento(int n) { return QStringLiteral("Pagto%1").arg(n, 3, 10, QLatin1Char('0')); }

// Typed reads over a parsed file: a missing key or a value that does not
// convert gives the default.
class Leitor {
public:
    explicit Leitor(const QString &arquivo)
    {
        // Must precede LoadFile, so that the bytes are taken as UTF-8, the encoding Gravar writes.
        m_ini.SetUnicode();
        // SimpleIni reports errors as negative codes. After a failed load temSecao is false and
        // each read gives its default.
        m_ok = m_ini.LoadFile(arquivo.toLocal8Bit().constData()) >= 0;
    }
    bool temSecao(const QString &secao) const
    {
        // The size is -1 for a section that does not exist and 0 for an empty one, so an empty
        // section still counts as present.
        return m_ok && m_ini.GetSectionSize(secao.toUtf8().constData()) >= 0;
    }
    QString texto(const QString &secao, const QString &chave, const QString &padrao = {}) const
    {
        if (!m_ok)
            return padrao;
        const char *v = m_ini.GetValue(secao.toUtf8().constData(), chave.toUtf8().constData(), nullptr);
        return v ? QString::fromUtf8(v) : padrao;
    }
    int inteiro(const QString &secao, const QString &chave, int padrao) const
    {
        bool ok = false;
        const int v = texto(secao, chave).toInt(&ok);
        return ok ? v : padrao;
    }
    double real(const QString &secao, const QString &chave) const
    {
        bool ok = false;
        const double v = texto(secao, chave).toDouble(&ok);
        return ok ? v : 0.0;
    }
    Dinheiro dinheiro(const QString &secao, const QString &chave) const
    {
        return paraDinheiro(real(secao, chave));
    }
    bool booleano(const QString &secao, const QString &chave) const { return inteiro(secao, chave, 0) != 0; }
    // Tells three cases apart: "0" is a date deliberately unset, a valid text is that date, and
    // anything else, a missing key included, gives padrao.
    QDateTime data(const QString &secao, const QString &chave, const QDateTime &padrao) const
    {
        const QString t = texto(secao, chave);
        if (t == QLatin1String("0"))
            return {};
        const QDateTime d = QDateTime::fromString(t, kFormatoData);
        return d.isValid() ? d : padrao;
    }

private:
    CSimpleIniA m_ini;
    bool m_ok = false;
};

} // namespace

void TVenda::Gravar() const
{
    QString texto;
    QTextStream out(&texto);
    out << "[Venda]\nNumOperacao=" << NumOperacao << "\nDHInicio=" << textoData(DHInicio)
        << "\nStatus=" << static_cast<int>(Status) << "\n\n[Valores]\nValorInicial=" << textoDinheiro(ValorInicial)
        << "\nTotalAcrescimo=" << textoDinheiro(TotalAcrescimo) << "\nTotalDesconto=" << textoDinheiro(TotalDesconto)
        << "\n";
    // Sections are numbered afresh from 0 on each save, which keeps the unbroken run that Ler
    // depends on.
    for (int i = 0; i < Pagamentos.Count(); ++i) {
        const TPagamento &p = *Pagamentos.Objects(i);
        out << "\n[" << secaoPagamento(i) << "]\nTipoPagamento=" << p.TipoPagamento
            << "\nValor=" << textoDinheiro(p.ValorPago) << "\nHora=" << textoData(p.Hora) << "\nNSU=" << p.NSU
            << "\nRede=" << p.Rede << "\nRedeCNPJ=" << p.RedeCNPJ << "\nAcrescimo=" << textoDouble(p.Acrescimo)
            << "\nDesconto=" << textoDouble(p.Desconto) << "\nSaque=" << textoDouble(p.Saque)
            << "\nConfirmada=" << textoBool(p.Confirmada) << "\nCancelada=" << textoBool(p.Cancelada) << "\n";
    }
    out.flush();
    // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failed
    // save leaves the previous sale on disk intact.
    QSaveFile f(m_arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(texto.toUtf8()) < 0 || !f.commit())
        throw TefError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(m_arquivo, f.errorString()),
                       "EFCreateError");
}

void TVenda::Ler()
{
    Clear();
    const Leitor ini(m_arquivo);
    const QString venda = QStringLiteral("Venda"), valores = QStringLiteral("Valores");
    NumOperacao = ini.inteiro(venda, QStringLiteral("NumOperacao"), 0);
    // A missing start time becomes the present moment, while a stored "0" stays unset.
    DHInicio = ini.data(venda, QStringLiteral("DHInicio"), QDateTime::currentDateTime());
    const int status = ini.inteiro(venda, QStringLiteral("Status"), 0);
    // Checked before the cast, since the number comes from a file: a 9, for example, becomes
    // stsLivre. The check relies on stsLivre being the first status and stsFinalizada the last.
    Status = (status >= stsLivre && status <= stsFinalizada) ? static_cast<TStatusVenda>(status) : stsLivre;
    ValorInicial = ini.dinheiro(valores, QStringLiteral("ValorInicial"));
    TotalAcrescimo = ini.dinheiro(valores, QStringLiteral("TotalAcrescimo"));
    TotalDesconto = ini.dinheiro(valores, QStringLiteral("TotalDesconto"));
    // With Pagto000, Pagto001 and Pagto003 in the file, only the first two are loaded.
    for (int n = 0; ini.temSecao(secaoPagamento(n)); ++n) {
        const QString s = secaoPagamento(n);
        auto p = std::make_unique<TPagamento>();
        p->TipoPagamento = ini.texto(s, QStringLiteral("TipoPagamento"), QStringLiteral("99"));
        p->ValorPago = ini.dinheiro(s, QStringLiteral("Valor"));
        p->Hora = ini.data(s, QStringLiteral("Hora"), QDateTime());
        p->NSU = ini.texto(s, QStringLiteral("NSU"));
        p->Rede = ini.texto(s, QStringLiteral("Rede"));
        p->RedeCNPJ = ini.texto(s, QStringLiteral("RedeCNPJ"));
        p->Acrescimo = ini.real(s, QStringLiteral("Acrescimo"));
        p->Desconto = ini.real(s, QStringLiteral("Desconto"));
        p->Saque = ini.real(s, QStringLiteral("Saque"));
        p->Confirmada = ini.booleano(s, QStringLiteral("Confirmada"));
        p->Cancelada = ini.booleano(s, QStringLiteral("Cancelada"));
        Pagamentos.Add(std::move(p));
    }
}

} // namespace tkavlo::tef
