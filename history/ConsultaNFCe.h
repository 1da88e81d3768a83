#pragma once
#include "checkout/NfceSettings.h"
#include "reports/ReportPreviewDialog.h"

#include <QDate>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace tkavlo {

class WindowSession;
namespace fiscal {
class NFeEngine;
}

// "TRAVEK - Consulta NFC-e": asks the tax authority for the state of one NFC-e named by its
// access key or by its stored XML, shows the answer and, for an authorised document, prints
// its DANFE and writes its PDF. Writes nothing to the database.
class TfrmConsultaNFCe : public QWidget {
    Q_OBJECT
public:
    explicit TfrmConsultaNFCe(WindowSession &principal);
    ~TfrmConsultaNFCe() override;

    // Applies the engine settings for today's month (run on every showing).
    void configura();
    // The three ways to name the document.
    void consultaChave();
    void consultaXML();
    void consultaOpen();

    fiscal::NFeEngine &engine() { return *m_engine; }
    const checkout::NfceEngineSettings &settings() const { return m_settings; }
    // Path of the last DANFE PDF written.
    const QString &ultimoPdf() const { return m_ultimoPdf; }

    // Where the DANFE pages go when printed (the company's IMPRESSORA_NFCE through CUPS; the
    // preview when the machine has no such printer).
    std::function<bool(const reports::RenderedReport &, const reports::PrintOptions &)> imprimirDanfe =
        reports::printOrPreview;
    // "Today" for the month folders.
    std::function<QDate()> hoje = [] { return QDate::currentDate(); };

    QLabel *lblChave;
    QLineEdit *edtChave;
    QPushButton *btnConsultaOpen;
    QPushButton *btnConsultaChave;
    QPushButton *btnConsultaXML;
    QStatusBar *stbConsulta;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void consultaDocumento(const QString &arquivo);
    void imprimeAutorizada();

    WindowSession &m_principal;
    std::unique_ptr<fiscal::NFeEngine> m_engine;
    checkout::NfceEngineSettings m_settings;
    QString m_ultimoPdf;
};

extern QPointer<TfrmConsultaNFCe> frmConsultaNFCe;

} // namespace tkavlo
