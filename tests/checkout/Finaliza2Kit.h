#pragma once
// Steps of a cashier in the second finalisation, shared by its window and end-to-end tests.
#include "till/NfceSelecionaPagamento.h"
#include "ui/GradeModel.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace tkavlo::test {

// Types into a box and leaves it with Enter, then lets the queued hand-over run.
inline void digita(QLineEdit *box, const QString &texto)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, texto);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::qWait(20);
}

// Enter on the selection window's form with that description.
inline void escolhe(const QString &descricao)
{
    TfrmNfceSelecionaPagamento *s = frmNfceSelecionaPagamento.data();
    ASSERT_NE(s, nullptr) << "a seleção de pagamentos não abriu";
    auto *model = static_cast<history::GradeModel *>(s->grdFormas->model());
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->rows()[i].value("DESCRICAO").toString() == descricao)
            s->grdFormas->setCurrentIndex(model->index(i, 0));
    QTest::keyClick(s->grdFormas, Qt::Key_Return);
    QTest::qWait(20);
}

} // namespace tkavlo::test
