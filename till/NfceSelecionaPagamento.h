#pragma once
#include "data/Sql.h"

#include <QPointer>
#include <QWidget>

class QTableView;

namespace tkavlo {

class WindowSession;
namespace history {
class GradeModel;
}

// "TRAVEK - Seleção de Pagamentos": the company's payment forms (description, NF-e payment
// code, card brand). Enter records the chosen form for the box of the second finalisation
// that opened the window: the cashier's row of that code takes the box's amount, or a row is
// added with the form's code, brand and processor; at a counter without PIN pad (attendance
// type 2) the authentication of the card terminal is asked first, and cancelling it records
// nothing. Esc closes without recording.
class TfrmNfceSelecionaPagamento : public QWidget {
    Q_OBJECT
public:
    explicit TfrmNfceSelecionaPagamento(WindowSession &principal);

    // Enter.
    void confirma();
    // The grid's current form (empty when none).
    sql::Row formaAtual() const;

    QTableView *grdFormas;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowSession &m_principal;
    history::GradeModel *m_formas;
};

extern QPointer<TfrmNfceSelecionaPagamento> frmNfceSelecionaPagamento;

} // namespace tkavlo
