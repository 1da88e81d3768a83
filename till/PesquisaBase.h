#pragma once
#include "ui/LookupRequest.h"
#include "data/Sql.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace tkavlo {

class WindowSession;

// The common layout and keys of the three searches: a search field (upper case)
// with a label naming the criterion, a search button, a result grid, the radio
// group "Pesquisar por" and the buttons "Cancelar" and "OK".
// Unless the main window's chkProg is ticked the search is frameless and on top;
// otherwise it opens as a plain child window. Esc and "Cancelar" close it without
// an answer and drop the caller's request.
class TfrmPesquisaBase : public QWidget {
    Q_OBJECT
public:
    struct Coluna {
        QString campo;
        QString titulo;
        bool valor = false;  // money column, "######0.00"
        bool estica = false; // takes the grid's spare width
    };

    // The request this search answers; replaces any earlier one.
    void setRequest(LookupRequest request) { m_request = std::move(request); }
    const LookupRequest &request() const { return m_request; }

    // Runs the search with the field's text and the chosen criterion.
    void pesquisa();
    // Confirms the grid's current row (OK, double click, Enter in the grid).
    void confirma();
    // Closes without an answer.
    void cancela();
    void setCriterio(int index);
    int criterio() const;
    // Rows found by the last search, and the grid's current one (empty when none).
    const QList<sql::Row> &resultado() const { return m_rows; }
    sql::Row linhaAtual() const;

    QLabel *lblPesquisa;
    QLineEdit *edtPesquisa;
    QPushButton *btnPesquisar;
    QTableView *grdPesquisa;
    QButtonGroup *rgPesquisarPor;
    QPushButton *btnCancelar;
    QPushButton *btnOK;

protected:
    TfrmPesquisaBase(WindowSession &principal, const QString &objectName, const QString &caption,
                     const QStringList &criterios, int criterioPadrao, QList<Coluna> colunas);

    // The label for a criterion ("Pesquisar por …").
    virtual QString rotulo(int criterio) const = 0;
    // The rows matching `texto` by `criterio`.
    virtual QList<sql::Row> consulta(int criterio, const QString &texto) const = 0;
    // Hands `linha` (possibly empty) to the caller; the search closes afterwards.
    virtual void entrega(const sql::Row &linha, const LookupRequest &request) = 0;

    QSqlDatabase db() const { return m_db; }
    void fecha();

    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void preencheGrade();

    QSqlDatabase m_db;
    QList<Coluna> m_colunas;
    QWidget *m_titulo = nullptr;
    QPoint m_arrasto;
    QList<sql::Row> m_rows;
    QStandardItemModel *m_model;
    LookupRequest m_request;
};

// Pieces of the searches' queries that keep user text inert: the text always
// travels as a parameter cast to a fixed width, and text longer than that width
// cannot match (it would only make the database refuse the statement).
namespace pesquisa {
inline constexpr int kLarguraTexto = 200;
bool cabe(const QString &texto, int largura = kLarguraTexto);
} // namespace pesquisa

} // namespace tkavlo
