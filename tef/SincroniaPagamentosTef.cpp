/*
 * Brings the payment rows in line with the operation each time its payments change, using
 * m_sequenciais to know which payments already have a row. Each payment is deleted, updated or
 * inserted as its state requires, and a last sweep forgets those no longer listed. Payments are
 * recognised by object address, so a listed payment must not move in memory between calls.
 */
#include "SincroniaPagamentosTef.h"

#include "data/NumberedInsert.h"
#include "data/Sql.h"

namespace tkavlo::tef {

void SincroniaPagamentosTef::pagamentosMudaram(const TVenda &venda)
{
    const QString tabela = QStringLiteral("NFCE_PAGAMENTOS");
    QSet<const TPagamento *> presentes;
    for (int i = 0; i < venda.Pagamentos.Count(); ++i) {
        const TPagamento *p = venda.Pagamentos.Objects(i);
        presentes.insert(p);
        const auto gravado = m_sequenciais.constFind(p);
        if (p->Cancelada) {
            if (gravado != m_sequenciais.cend()) {
                // The row goes before the map entry: should the delete throw, the entry remains
                // and the next call tries again.
                sql::deleteRows(m_db, tabela, {{QStringLiteral("SEQUENCIAL"), *gravado}});
                m_sequenciais.erase(gravado);
            }
            continue;
        }
        if (gravado != m_sequenciais.cend()) {
            sql::updateRows(m_db, tabela, {{QStringLiteral("VALOR"), emDouble(p->ValorPago)}},
                            {{QStringLiteral("SEQUENCIAL"), *gravado}});
            continue;
        }
        const sql::Row linha = insertNumbered(
            m_db, tabela,
            {{QStringLiteral("COD_GERENCIADOR"), m_codGerenciador},
             {QStringLiteral("COD_NFCE"), m_codNfce},
             {QStringLiteral("VALOR"), emDouble(p->ValorPago)},
             {QStringLiteral("CAUT"), p->NSU},
             {QStringLiteral("NREF"), QString()},
             {QStringLiteral("CNPJ"), p->RedeCNPJ},
             {QStringLiteral("FORMA_PAGAMENTO"), p->TipoPagamento.toInt()}},
            {wholeTable(QStringLiteral("SEQUENCIAL")),
             NumberRule{QStringLiteral("ITEM"), {QStringLiteral("COD_NFCE"), QStringLiteral("COD_GERENCIADOR")}}});
        // The number is known only after the insert; without this entry the next call would insert
        // the same payment again.
        m_sequenciais.insert(p, linha.value(QStringLiteral("SEQUENCIAL")).toInt());
    }
    // Payments gone from the list belong to an operation that ended (the till was
    // freed): their rows stay, and their addresses may be reused by new payments.
    for (auto it = m_sequenciais.begin(); it != m_sequenciais.end();)
        it = presentes.contains(it.key()) ? std::next(it) : m_sequenciais.erase(it);
}

} // namespace tkavlo::tef
