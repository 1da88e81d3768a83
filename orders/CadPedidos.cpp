/*
 * Builds the order window on TelaPedido and adds a number box and button that copy a stored
 * quotation into a new order. The import checks the number, starts an order, lets m_venda bring
 * over header and lines, then refreshes the screen from the result.
 */
#include "orders/CadPedidos.h"

#include "ui/Dialogs.h"
#include "ui/Formats.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tkavlo {

QPointer<TfrmCadPedidos> frmCadPedidos;

TfrmCadPedidos::TfrmCadPedidos(WindowSession &principal)
    : TelaPedido(principal, TipoDocumento::Pedido, QStringLiteral("frmCadNfeFinalizaPedido"))
{
    setObjectName(QStringLiteral("frmCadPedidos"));
    edtOrcamento = new QLineEdit(this);
    edtOrcamento->setObjectName(QStringLiteral("edtOrcamento"));
    edtOrcamento->setMaximumWidth(110);
    btnImportar = new QPushButton(QStringLiteral("&Importar"), this);
    btnImportar->setObjectName(QStringLiteral("btnImportar"));
    connect(btnImportar, &QPushButton::clicked, this, &TfrmCadPedidos::actImportarOrcamento);
    auto *importa = new QHBoxLayout;
    importa->addWidget(new QLabel(QStringLiteral("Importar Orçamento"), this));
    importa->addWidget(edtOrcamento);
    importa->addWidget(btnImportar);
    importa->addStretch();
    lateral()->addLayout(importa);
    // The stretch goes in last, so the import row stays right under the command buttons.
    lateral()->addStretch();
}

void TfrmCadPedidos::actImportarOrcamento()
{
    protegido([this] {
        const QString numero = edtOrcamento->text().trimmed();
        if (numero.isEmpty()) {
            dialogs().information(QStringLiteral("Insira um orçamento."));
            edtOrcamento->setFocus();
            return;
        }
        if (!dialogs().confirm(QStringLiteral("Deseja importar esse Orçamento?")))
            return;
        // Looked up before iniciaVenda, so an unknown number leaves the window as it was. Text
        // that is no whole number, such as "12a", becomes 0 here.
        const sql::Row orcamento = m_venda.orcamento(numero.toInt());
        if (orcamento.isEmpty()) {
            dialogs().information(QStringLiteral("Orçamento não cadastrado."));
            return;
        }
        if (!iniciaVenda())
            return;
        const int linhas = m_venda.importaOrcamento(orcamento);
        // iniciaVenda has already shown the new order's header, so the fields are filled a second
        // time with what the import wrote to it.
        const sql::Row &c = m_venda.cabecalho();
        edtCliente->setText(c.value("COD_CLIENTE").toString());
        edtNome->setText(c.value("OBSERVACAO_NOME").toString());
        memObservacoes->setPlainText(c.value("OBSERVACOES").toString());
        edtFrete->setText(formatoValor(c.value("FRETE_VALOR").toDouble()));
        mostraRepresentante();
        // Without lines the order stays open with the imported header; the refresh of grid and
        // totals is skipped.
        if (linhas == 0) {
            dialogs().error(QStringLiteral("Orçamento sem produtos"));
            return;
        }
        recarregaItens();
        atualizaTotais();
        edtCodigoBarras->setFocus();
    });
}

} // namespace tkavlo
