#pragma once
#include "TFormPrincipal.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>

namespace tkavlo::tef {

// Keeps the NFCE_PAGAMENTOS rows of one NFC-e in step with the console's
// payments: a payment the operation keeps has one row, a cancelled one none.
// Values reach SQL as bound parameters; SEQUENCIAL and ITEM are numbered as
// "highest + 1" (per NFC-e for ITEM) and retried when another till wins.
class SincroniaPagamentosTef : public DestinoPagamentosTEF {
public:
    SincroniaPagamentosTef(QSqlDatabase db, int codGerenciador, int codNfce)
        : m_db(std::move(db)), m_codGerenciador(codGerenciador), m_codNfce(codNfce) {}

    void pagamentosMudaram(const TVenda &venda) override;

private:
    QSqlDatabase m_db;
    int m_codGerenciador;
    int m_codNfce;
    QHash<const TPagamento *, int> m_sequenciais; // payment -> its row's SEQUENCIAL
};

} // namespace tkavlo::tef
