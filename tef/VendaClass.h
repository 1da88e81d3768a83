#pragma once
#include "Dinheiro.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

// The card-payment console's operation record: the amount to collect, its
// discount and addition, and the payments taken, kept in a small INI file.
namespace tkavlo::tef {

struct FormaPagamento {
    const char *codigo;
    const char *descricao;
};
// The payment forms, in their fixed order.
extern const FormaPagamento cPagamentos[7];
// The description of a code ("03" -> "Cartão de Crédito"); empty for an unknown code.
QString DescricaoTipoPagamento(const QString &codigo);
// "03 - Cartão de Crédito"
QString TextoFormaPagamento(const QString &codigo);

enum TStatusVenda { stsLivre, stsIniciada, stsEmPagamento, stsCancelada, stsAguardandoTEF, stsOperacaoTEF, stsFinalizada };
QString nomeStatusVenda(TStatusVenda status);
// The same state in the words of the cashier: what the till is doing and what comes next.
QString situacaoParaOperador(TStatusVenda status);

class TPagamento {
public:
    TPagamento() { Clear(); }
    void Clear();

    QString TipoPagamento;
    Dinheiro ValorPago = 0;
    QDateTime Hora;   // null stands for "no time"
    QString NSU;
    QString Rede;
    QString RedeCNPJ;
    double Acrescimo = 0;
    double Desconto = 0;
    double Saque = 0;
    bool Confirmada = false;
    bool Cancelada = false;
};

// Owning list of payments, indexed from 0.
class TListaPagamentos {
public:
    int Count() const { return static_cast<int>(m_itens.size()); }
    TPagamento *Objects(int i) const { return m_itens.at(i).get(); }
    void SetObject(int i, std::unique_ptr<TPagamento> p) { m_itens.at(i) = std::move(p); }
    // A cleared payment stamped with the current time, appended.
    TPagamento *New();
    TPagamento *Add(std::unique_ptr<TPagamento> p);
    TPagamento *Insert(int i, std::unique_ptr<TPagamento> p);
    void Clear() { m_itens.clear(); }

    // First payment (from index 0, cancelled ones included) with that network,
    // NSU and amount; nullptr when none.
    TPagamento *AcharPagamento(const QString &rede, const QString &nsu, double valor) const;
    bool ConfirmarPagamento(const QString &rede, const QString &nsu, double valor);
    bool CancelarPagamento(const QString &rede, const QString &nsu, double valor);

    // Sum of the payments not cancelled, rounded to cents (halves to even).
    double TotalPago() const;

private:
    std::vector<std::unique_ptr<TPagamento>> m_itens;
};

class TVenda {
public:
    explicit TVenda(QString arquivo) : m_arquivo(std::move(arquivo)) { Clear(); }

    void Clear();
    // Writes the whole operation to the file; throws TefError when it cannot.
    void Gravar() const;
    // Replaces the operation with the file's content (a missing or unreadable
    // file, or a value that does not convert, gives the defaults).
    void Ler();

    Dinheiro TotalVenda() const { return ValorInicial - TotalDesconto + TotalAcrescimo; }
    Dinheiro TotalPago() const { return paraDinheiro(Pagamentos.TotalPago()); }
    Dinheiro Troco() const { return TotalPago() - TotalVenda(); }
    const QString &arquivo() const { return m_arquivo; }

    int NumOperacao = 0;
    QDateTime DHInicio;
    TStatusVenda Status = stsLivre;
    Dinheiro ValorInicial = 0;
    Dinheiro TotalDesconto = 0;
    Dinheiro TotalAcrescimo = 0;
    TListaPagamentos Pagamentos;

private:
    QString m_arquivo;
};

} // namespace tkavlo::tef
