#pragma once
#include <QPointer>
#include <QSqlDatabase>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace tkavlo {

class WindowSession;

// "TRAVEK - Consulta de Preços": shows the description and price of the product
// whose barcode is typed or scanned; returns nothing. Always frameless and on top.
class TfrmConsultaDePrecos : public QWidget {
    Q_OBJECT
public:
    explicit TfrmConsultaDePrecos(WindowSession &principal);

    // Looks the field's barcode up, then empties the field and focuses it again.
    void consulta();

    QLineEdit *edtCodigoBarras;
    QLabel *lblDescricao;
    QLabel *lblPreco;
    QLabel *lblSair;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QSqlDatabase m_db;
};

extern QPointer<TfrmConsultaDePrecos> frmConsultaDePrecos;

} // namespace tkavlo
