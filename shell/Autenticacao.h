#pragma once
#include "PasswordProtector.h"
#include "data/Sql.h"

#include <QDialog>
#include <QPointer>
#include <QSqlDatabase>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace tkavlo {

// The login window: identifies the user against USUARIOS, lets the user choose
// the company, optionally remembers user and password on this machine (the
// password only in protected form), and publishes codigo_gerenciador. Ends with
// Accepted after a successful login and stays alive (hidden) afterwards, keeping
// the logged-in user's record for the main window.
class TfrmAutenticacao : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAutenticacao(QSqlDatabase db, PasswordProtector protector = PasswordProtector(),
                              QWidget *parent = nullptr);

    // The USUARIOS row of the logged-in user (empty before a successful login).
    const sql::Row &usuario() const { return m_usuario; }
    // The GERENCIADOR rows offered, and the index of the current one (-1 when none).
    const QList<sql::Row> &empresas() const { return m_empresas; }
    int empresaAtual() const { return m_atual; }

    // Whether the progress steps pause between steps (always, except in tests).
    static void setPausas(bool on);

    QLineEdit *eUsuario;
    QLineEdit *eSenha;
    QCheckBox *ckbGravarSenha;
    QPushButton *bbtnOK;
    QPushButton *bbtnCancelar;
    QProgressBar *pbSplash;
    QToolButton *btnEmpresaAnterior;
    QToolButton *btnEmpresaProxima;
    QLabel *lblEmpresa;

public Q_SLOTS:
    void bbtnOKClick();
    void bbtnCancelarClick();
    void empresaAnterior();
    void empresaProxima();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void carregar();
    void mostraEmpresa();
    void gravaCredenciais();
    void avancaSplash();

    QSqlDatabase m_db;
    PasswordProtector m_protector;
    QList<sql::Row> m_empresas;
    int m_atual = -1;
    sql::Row m_usuario;
    bool m_carregado = false;
};

// The program's login window, once created at start-up.
extern QPointer<TfrmAutenticacao> frmAutenticacao;

} // namespace tkavlo
