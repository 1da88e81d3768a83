#pragma once
#include "history/EnvioEmail.h"
#include "reports/Report.h"
#include "reports/ReportOutput.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace tkavlo {

class WindowSession;
namespace reports {
class ReportPageView;
}

// "TRAVEK - Relatório": shows the pages of one report of the calling window; pages
// through them, zooms, prints, exports them to the company's CAMINHO_RELATORIO and sends
// them by e-mail as a PDF attachment with the company's mail settings.
class TfrmRelatorio : public QWidget {
    Q_OBJECT
public:
    explicit TfrmRelatorio(WindowSession &principal);

    // Replaces the report shown and produces its pages into the viewer (first page, the
    // zoom kept). A report that fails to lay out shows its error and leaves the viewer empty.
    void setReport(const reports::Report &report);
    const std::optional<reports::Report> &report() const { return m_report; }
    reports::ReportPageView *view() const { return m_view; }

    // Where "Imprimir" sends the pages; the default asks for the printer (CUPS).
    std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)> imprimir =
        reports::printReport;

    void exportar();
    void imprimirRelatorio();
    void mostraEmail();
    void enviaEmail();

    QToolBar *tlbRelatorio;
    QAction *actPrimeiro;
    QAction *actAnterior;
    QAction *actProximo;
    QAction *actUltimo;
    QAction *actMaisZoom;
    QAction *actMenosZoom;
    QAction *actEnviarEmail;
    QAction *actExportar;
    QAction *actImprimir;
    QAction *actFechar;
    QWidget *pnlEmail;
    QLineEdit *edtDestinatario;
    QLineEdit *edtAssunto;
    QPlainTextEdit *mmCorpo;
    QPushButton *btnEnviar;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString nomeAnexo() const;

    WindowSession &m_principal;
    reports::ReportPageView *m_view;
    std::optional<reports::Report> m_report;
};

extern QPointer<TfrmRelatorio> frmRelatorio;

// Opens the viewer through the main window's opener ("frmRelatorio": an open one is reused)
// and shows `report` in it. Returns the viewer, or nullptr when it could not be created.
TfrmRelatorio *mostraRelatorio(WindowSession &principal, const reports::Report &report);

} // namespace tkavlo
