#pragma once
#include "ui/FormRegistry.h"
#include "ui/WindowSession.h"
#include "data/Sql.h"
#include "sale/Sessao.h"

#include <QDate>
#include <QMainWindow>
#include <QPointer>
#include <QSqlDatabase>

class QAction;
class QCheckBox;
class QLabel;
class QMdiArea;
class QMenu;
class QToolBar;

namespace tkavlo {

// The frame of the till: a multiple-document window whose working windows open
// inside it. Holds the chosen company's record, the till settings of travek.ini
// and the logged-in user for the whole run, and opens every working window
// through CriaForm (one instance per window name).
class TfrmPrincipal : public QMainWindow, public WindowSession {
    Q_OBJECT
public:
    // `usuario`: the logged-in user's USUARIOS row (kept by the login window).
    TfrmPrincipal(QSqlDatabase db, const sql::Row &usuario, QWidget *parent = nullptr);
    ~TfrmPrincipal() override;

    // Opens the working window registered under `windowName`: an open window of that
    // name (ignoring case) is brought forward, otherwise a new one is created.
    // Returns the window, or nullptr after "O formulário não foi criado..." when
    // nothing is registered under the name or its creation fails.
    QWidget *CriaForm(const QString &windowName) override;
    // The same with an explicit factory.
    QWidget *CriaForm(const QString &windowName, const FormFactory &create) override;
    // The open working window of that name (child or top-level), or nullptr.
    QWidget *findForm(const QString &windowName) const override;

    // The run's session: connection, company, user, till. The sale cores take it.
    const Sessao &sessao() const override { return m_sessao; }
    // Re-reads the company record ("Atualiza Gerenciador").
    void atualizaGerenciador() override;
    // Triggers the command (QAction) of that object name; nothing when there is none.
    void runCommand(const QString &commandName) override;
    QWidget *widget() override { return this; }
    // Asks for an administrator's approval on this connection (autorizaAdministrador).
    bool autorizaAdministrador(int tipoUsuarioAtual) override;
    int maxSequencial(const QString &table, const QString &field) const;
    // Next number among the chosen company's rows.
    int maxSequencialGerenciador(const QString &table, const QString &field) const;
    void rodaScript(const QString &statement, const QVariantList &params = {}) const;

    QMdiArea *mdiArea() const { return m_mdi; }
    // Whether look-ups and the other floating windows open as plain child windows.
    bool programando() const override;

    // Re-shows the commands whose windows are registered (after a module registers late).
    void atualizaComandos();

    // "Domingo  dd/MM/yyyy": the weekday and date panel of the status bar.
    static QString textoData(const QDate &date);

    QCheckBox *chkProg;
    QLabel *pnlContato;
    QLabel *pnlData;
    QLabel *pnlEmpresa;
    QLabel *pnlLivre;
    QToolBar *tlbPrincipal;
    QMenu *mnuArquivo;
    QMenu *mnuDiversos;
    QMenu *mnuSobre;

    QAction *actNFCe;
    QAction *actFinalizaVenda;
    QAction *actPesquisaProdutos;
    QAction *actProdutoSemCodigo;
    QAction *actPesquisaEmpresas;
    QAction *actPesquisaFormasDePagamento;
    QAction *actSelecionaPagamento;
    QAction *actConsultaNFCe;
    QAction *actHistoricoVendas;
    QAction *actPedidos;
    QAction *actFinalizaPedido;
    QAction *actCadOrcamentos;
    QAction *actFinalizaOrcamento;
    QAction *actTEF;
    QAction *actAtualizaGerenciador;
    QAction *actSair;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // TIPO_CUPOM 3 selects the second layout's window.
    QString nomePorLayout(const QString &first, const QString &second) const;
    QAction *comando(const QString &objectName, const QString &text, const QString &first,
                     const QString &second = QString());
    void criaMenus();
    void criaBarraDeStatus();
    void leConfiguracoesLocais();
    void mostraStatus();

    struct Comando {
        QAction *action;
        QString first;
        QString second;
    };
    Sessao m_sessao;
    QMdiArea *m_mdi;
    QList<Comando> m_comandos;
};

// The program's main window, once created after the login.
extern QPointer<TfrmPrincipal> frmPrincipal;

} // namespace tkavlo
