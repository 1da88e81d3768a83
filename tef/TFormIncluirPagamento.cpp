/*
 * Asks for a payment form and an amount, and enables the save button only when both are usable.
 * Each combo box item shows a text and carries its code as data, so code outside works with codes
 * while the operator sees names. Changes to either input lead to avaliarGravar, which decides from
 * the current state of both.
 */
#include "TFormIncluirPagamento.h"
#include "CampoValor.h"
#include "Dinheiro.h"
#include "VendaClass.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace tkavlo::tef {

TFormIncluirPagamento::TFormIncluirPagamento(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormIncluirPagamento"));
    setWindowTitle(QStringLiteral("Incluir Pagamento"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    cbFormaPagamento = new QComboBox(this);
    for (const auto &f : cPagamentos)
        cbFormaPagamento->addItem(TextoFormaPagamento(QLatin1String(f.codigo)), QLatin1String(f.codigo));
    cbFormaPagamento->setCurrentIndex(0);
    edValorPago = new QLineEdit(QStringLiteral("0,00"), this);
    edValorPago->setAlignment(Qt::AlignRight);
    CampoValor::instalar(edValorPago);
    btGravar = new QPushButton(QStringLiteral("Gravar"), this);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btGravar->setDefault(true);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Forma de Pagamento"), cbFormaPagamento);
    form->addRow(QStringLiteral("Valor Pago"), edValorPago);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btGravar);
    botoes->addWidget(btCancelar);
    form->addRow(botoes);
    connect(btGravar, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(edValorPago, &QLineEdit::textChanged, this, &TFormIncluirPagamento::avaliarGravar);
    connect(cbFormaPagamento, &QComboBox::currentIndexChanged, this, &TFormIncluirPagamento::avaliarGravar);
    // No change signal has fired since the connections were made, so the button's first state is
    // set here: disabled, as the amount is 0,00.
    avaliarGravar();
}

QString TFormIncluirPagamento::codigoFormaPagamento() const { return cbFormaPagamento->currentData().toString(); }

void TFormIncluirPagamento::setCodigoFormaPagamento(const QString &codigo)
{
    // An unknown code gives index -1, which clears the selection and so disables btGravar.
    cbFormaPagamento->setCurrentIndex(cbFormaPagamento->findData(codigo));
}

// 1.234,56 is read as 123456 cents and returned as 1234.56; the separators play no part.
double TFormIncluirPagamento::valor() const { return centavosDigitados(edValorPago->text()); }

void TFormIncluirPagamento::avaliarGravar()
{
    btGravar->setEnabled(valor() > 0 && cbFormaPagamento->currentIndex() >= 0);
}

} // namespace tkavlo::tef
