#pragma once
#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tkavlo::tef {

// Chooses a payment form and types its amount from the right (1.234,56).
class TFormIncluirPagamento : public QDialog {
    Q_OBJECT
public:
    explicit TFormIncluirPagamento(QWidget *parent = nullptr);

    QString codigoFormaPagamento() const;
    void setCodigoFormaPagamento(const QString &codigo);
    double valor() const;

    QComboBox *cbFormaPagamento;
    QLineEdit *edValorPago;
    QPushButton *btGravar;
    QPushButton *btCancelar;

private:
    void avaliarGravar();
};

} // namespace tkavlo::tef
