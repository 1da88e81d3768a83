#pragma once
// actConfiguraNFe (first layout): applies the company record and the local settings to the
// fiscal engine immediately before every NFC-e is assembled.
#include "checkout/NfceSettings.h"
#include "data/Sql.h"

#include <QDate>
#include <QStringList>

namespace tkavlo::fiscal {
class NFeEngine;
}

namespace tkavlo::checkout {

class NfceConfigurator {
public:
    // "yyyyMM" of the sale's launch date (never the clock).
    static QString monthFolder(const QDate &dataLancamento);

    // The settings fixed when the window builds its engine (model, versions, alert format,
    // folders by literal and emission date, exchange files saved).
    static void applyFixedSettings(fiscal::NFeEngine &engine);

    // The CSC identifier of the company's NFC-e: its own (GERENCIADOR.ID_CSC, beside its CSC
    // token), else the till's [CSC] ID_CSC.
    static QString idCsc(const sql::Row &gerenciador, const NfceLocalSettings &local);

    // The eleven steps, in order. Checks nothing (see preflight()).
    NfceEngineSettings configure(fiscal::NFeEngine &engine, const sql::Row &gerenciador, const QDate &dataLancamento,
                                 const NfceLocalSettings &local) const;

    // Problems that would stop the issue later (company postcode or municipality, CNPJ, state
    // registration by its state's check-digit rule, certificate serial or PIN, CSC, CSC
    // identifier, schema folder): one Portuguese line each, empty when none. Run before any
    // row is written or number drawn, so that a bad record loses nothing.
    static QStringList preflight(const sql::Row &gerenciador, const NfceLocalSettings &local);

    // The buyer's CPF or CNPJ as the sale stores it: empty (unidentified) or a number with
    // the right check digits.
    static QStringList preflightComprador(const QString &cpfCnpj);
};

} // namespace tkavlo::checkout
