#pragma once
#include "checkout/EstradaNFCe.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace tkavlo::test {

// An NFC-e road for the finalisation windows: writes a progress line, then fails (`falha`,
// thrown: the NFC-e was not issued) or reports a printing error (`erroImpressao`: issued, then
// the printing failed) as told; counts the calls and keeps the closed sale it was given.
struct EstradaDeTeste : EstradaNFCe {
    static inline QString falha;
    static inline QString erroImpressao;
    static inline int emitidas = 0;
    static inline std::optional<VendaFechada> recebida;

    checkout::NfceOutcome emite(QSqlDatabase, const VendaFechada &venda, const ProgressoNfce &progresso) override
    {
        ++emitidas;
        progresso.appendLine("enviado");
        if (!falha.isEmpty())
            throw std::runtime_error(falha.toStdString());
        recebida = venda;
        checkout::NfceOutcome o;
        o.erroImpressao = erroImpressao;
        return o;
    }
};

} // namespace tkavlo::test
