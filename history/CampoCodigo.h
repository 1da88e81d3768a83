#pragma once
// A filter's code box with its name box: F4 opens the matching search window, leaving the
// code box validates the code and fills the name (or reports it unregistered and clears
// both), and the status bar shows "F4 - Consulta" while the code box has the focus.
#include <QObject>
#include <QSqlDatabase>

#include <functional>

class QLabel;
class QLineEdit;
class QWidget;

namespace tkavlo {

class WindowSession;

class CampoCodigo : public QObject {
    Q_OBJECT
public:
    enum class Tipo { Representante, Cliente, FormaPagamento };

    CampoCodigo(WindowSession &principal, Tipo tipo, const QString &nome, QLabel *status, QWidget *parent);

    QLineEdit *codigo;
    QLineEdit *nome;

    QString texto() const;
    // Leaving the code box: validates and fills the name box.
    void valida();
    // F4: opens the search window for this box.
    void pesquisa();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowSession &m_principal;
    Tipo m_tipo;
    QLabel *m_status;
};

} // namespace tkavlo
