#pragma once
// Gaps in a company's NFC-e numbering and their voiding at the tax authority (NFeInutilizacao4).
// A number is a gap when the authority never issued it: no NFCE row holds it, or its row was
// never sent or was definitely rejected. Rows whose outcome is unknown are not gaps (the
// authority may have authorised them), nor are numbers already voided (NFCE_INUTILIZACOES).
#include "checkout/NfceSettings.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace tkavlo::checkout {

struct LacunaNfce {
    int codGerenciador = 0;
    int serie = 0;
    int ano = 0;     // of the sale next to the gap (the row before it, or its own)
    int de = 0, ate = 0;
    QDate data;      // launch date of that sale
    bool operator==(const LacunaNfce &) const = default;
};

struct InutilizacaoNfce {
    enum class Resultado { Inutilizada, Recusada, Falha };
    Resultado resultado = Resultado::Falha;
    int cStat = 0;      // the authority's (0 when refused before sending)
    QString mensagem;   // for the operator, in Portuguese
    QString protocolo;
    QString arquivo;    // the ProcInutNFe written
};

class NfceInutilizacao {
public:
    NfceInutilizacao(QSqlDatabase db, NfceLocalSettings local);

    // The gaps of one company (every company when none is given), by company, series and
    // number; consecutive gap numbers of one year form one range.
    static QList<LacunaNfce> lacunas(QSqlDatabase db, std::optional<int> codGerenciador = std::nullopt);
    // Before the 10th of a month: the company's gaps beside sales of the month before `hoje`
    // (the month whose numbers must be voided by then); none from the 10th on.
    static QList<LacunaNfce> lacunasParaLembrar(QSqlDatabase db, int codGerenciador, const QDate &hoje);
    // "Empresa 1 série 1 ano 2026: 12 a 14" lines; the reminder's text.
    static QString linha(const LacunaNfce &l);
    static QString lembrete(const QList<LacunaNfce> &lacunas);

    // Voids numbers `de` to `ate` of a company's series and year. Refused before sending when
    // the justification is not 15 to 255 characters, the range is empty, goes beyond the
    // highest number drawn for that company, model and series, or holds a number the
    // authority issued or may have issued. A retry of a voiding whose answer was lost (256
    // for a range sent from here before, none of it recorded) is recorded as done.
    InutilizacaoNfce inutilizar(int codGerenciador, int serie, int ano, int de, int ate, const QString &justificativa);

private:
    QSqlDatabase m_db;
    NfceLocalSettings m_local;
};

} // namespace tkavlo::checkout
