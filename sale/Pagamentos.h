#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace tkavlo {

// The means the finalisations take, with their NFC-e payment codes (tPag). The first layout
// uses the first four; the second also records instant payments and any other form.
enum class MeioPagamento { Dinheiro, Cheque, Credito, Debito, Pix, Outros };

// "01" cash, "02" cheque, "03" credit card, "04" debit card, "17" instant payment, "99" other.
QString codigoTPag(MeioPagamento meio);
// "dinheiro", "cheque", "credito", "debito" (as typed on the command line); empty when unknown.
std::optional<MeioPagamento> meioPorNome(const QString &nome);

// One means and the amount tendered with it.
struct Pagamento {
    MeioPagamento meio = MeioPagamento::Dinheiro;
    double valor = 0;
};

// What was tendered against the amount due, in cents so that sums are exact: gives the change,
// or the amount still missing.
class Pagamentos {
public:
    explicit Pagamentos(double devido = 0);

    void define(MeioPagamento meio, double valor);  // replaces the amount of that means
    void soma(MeioPagamento meio, double valor);    // adds to it
    double valor(MeioPagamento meio) const;

    double devido() const { return m_devido / 100.0; }
    double pago() const;
    // Tendered - due: the change when not negative, the amount missing when negative.
    double diferenca() const;
    double troco() const;
    double falta() const;
    bool suficiente() const { return centavosPagos() >= m_devido; }
    // Change comes only out of cash: why the means other than cash (cards, cheque, instant
    // payment, other) are refused when together they exceed the amount due; empty otherwise.
    QString recusaDoTroco() const;
    // Why "Finalizar" is refused (empty when the amount tendered covers the amount due and any
    // change comes out of cash).
    QString recusa() const;
    // Why the amount tendered is not plausible (empty when it is): a change of R$ 200,00 (the
    // largest banknote) or more means a note or an amount the customer did not need to hand over,
    // a typing slip rather than a payment.
    QString recusaPorExcesso() const;
    // The means actually used, in the finalisation's order (cash, credit, debit, cheque, pix, other).
    QList<Pagamento> lista() const;

private:
    long long centavosPagos() const;
    long long centavosSemDinheiro() const;

    long long m_devido = 0;
    long long m_centavos[6] = {0, 0, 0, 0, 0, 0};
};

} // namespace tkavlo
