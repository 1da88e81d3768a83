#pragma once
#include "data/Sql.h"
#include "sale/Sessao.h"
#include "ui/FormRegistry.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QWidget;

namespace tkavlo {

// What a working window needs of the frame it opens in: the run's session (connection,
// company record, user, till), opening other windows, running one of the frame's commands
// and asking an administrator's approval. The main window implements it; a window gets it
// from its factory or its opener, never from the main window's class.
class WindowSession {
public:
    virtual ~WindowSession() = default;

    // The run's session: connection, company, user, till. The sale cores take it.
    virtual const Sessao &sessao() const = 0;
    // The chosen company's GERENCIADOR row, and one of its columns.
    const sql::Row &gerenciador() const { return sessao().gerenciador; }
    QVariant campoGerenciador(const QString &column) const { return sessao().gerenciador.value(column); }
    // Re-reads the company record ("Atualiza Gerenciador").
    virtual void atualizaGerenciador() = 0;
    // The connection the record helpers run on.
    QSqlDatabase qryTemp() const { return sessao().db; }

    // Opens the working window registered under `windowName` (an open one is brought
    // forward); nullptr after the user was told it could not be created.
    virtual QWidget *CriaForm(const QString &windowName) = 0;
    // The same with an explicit factory.
    virtual QWidget *CriaForm(const QString &windowName, const FormFactory &create) = 0;
    // The open working window of that name, or nullptr.
    virtual QWidget *findForm(const QString &windowName) const = 0;
    // Runs the frame's command of that object name (e.g. "actFinalizaVenda"), as its menu
    // entry or key would.
    virtual void runCommand(const QString &commandName) = 0;

    // The frame's widget: the parent of the windows that open inside it or over it.
    virtual QWidget *widget() = 0;
    // Whether look-ups and the other floating windows open as plain child windows.
    virtual bool programando() const = 0;
    // An administrator's approval for an action the current user (TIPO_USUARIO
    // `tipoUsuarioAtual`) may not perform alone; true when given.
    virtual bool autorizaAdministrador(int tipoUsuarioAtual) = 0;

    // The logged-in user's name and code, and whether COD_CAIXA was read as a whole number.
    QString FUsuario;
    int FCodUsuario = 0;
    bool caixaValido = false;

protected:
    WindowSession() = default;
    WindowSession(const WindowSession &) = delete;
    WindowSession &operator=(const WindowSession &) = delete;
};

} // namespace tkavlo
