#pragma once
// How the NFC-e of a sale is assembled: the first layout's document (a sale copied from CUPOM,
// its payments from the finalisation's boxes) or the second layout's (the NFC-e entered
// directly, its payments stored as NFCE_PAGAMENTOS rows).
#include <QString>

#include <optional>
#include <string>

namespace tkavlo::checkout {

struct LeiauteNfce {
    std::string verProc = "2018.3.0.0.8";
    int larguraDescricao = 0;           // xProd: the first n characters of the description (0: all)
    int casasValorUnitario = 2;         // RoundFin places of vUnCom and vUnTrib
    bool despesasAcessorias = false;    // vOutro of the items, and so of the total, from DESPESAS_ACESSORIAS
    bool pisCofins = false;             // PIS and COFINS groups from the items' columns
    bool csosnDaSubstituicao = true;    // Simples Nacional: CSOSN 500 for an item under tax substitution
    // Set: the payments are the NFCE_PAGAMENTOS rows, and the buyer presence decides the card
    // integration (1: the card console, tpIntegra 1; 0 and 2: tpIntegra 2).
    std::optional<int> tipoAtendimento;
    QString informacaoComplementar;     // infCpl (empty: none)

    // The second layout: description cut to 28 characters, unit values to 3 places, accessory
    // expenses, PIS and COFINS, the item's own CSOSN, payments from the rows, and
    // "Cliente: <name> - <OBSERVACAO_NFCE>" (each part only when there is one).
    static LeiauteNfce segundo(int tipoAtendimento, const QString &cliente, const QString &observacaoNfce);
};

} // namespace tkavlo::checkout
