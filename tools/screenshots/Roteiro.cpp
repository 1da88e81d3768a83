/*
 * Plays a queue of steps one by one from the Qt event loop. executa keeps the final callback and
 * schedules the first step; passo then arms a timer that takes the picture and starts the next
 * step, and runs the action. The static helpers act on whatever is in front at that moment, so the
 * order of the steps matters. The timers capture `this`, so the object must outlive the run.
 */
#include "Roteiro.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMainWindow>
#include <QMessageBox>
#include <QAbstractButton>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

void Roteiro::executa(std::function<void(int)> fim)
{
    m_fim = std::move(fim);
    QTimer::singleShot(m_esperaMs, [this] { passo(0); });
}

void Roteiro::passo(int i)
{
    if (i >= m_passos.size()) {
        m_fim(m_falhas);
        return;
    }
    const Passo p = m_passos.at(i);
    // Scheduled first: when the step opens a modal box, the picture and the next step come from its loop.
    QTimer::singleShot(m_esperaMs, [this, i, foto = p.foto] {
        if (!foto.isEmpty() && !fotografa(foto))
            ++m_falhas;
        passo(i + 1);
    });
    // May not return until a modal box closes; later steps then run nested inside this call.
    p.acao();
}

bool Roteiro::fotografa(const QString &nome)
{
    QScreen *tela = QGuiApplication::primaryScreen();
    const QString arquivo = m_pasta.filePath(nome + QStringLiteral(".png"));
    // Window 0 stands for the whole screen. A missing screen and a failed save both count as a
    // failed picture.
    const bool ok = tela && tela->grabWindow(0).save(arquivo);
    QTextStream(stdout) << (ok ? QStringLiteral("foto ") : QStringLiteral("FALHOU ")) << arquivo << Qt::endl;
    return ok;
}

void Roteiro::fechaAFrente()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *caixa = qobject_cast<QMessageBox *>(modal)) {
        // "Não" of a confirmation, the only button of a message.
        QAbstractButton *saida = caixa->escapeButton() ? caixa->escapeButton() : caixa->buttons().value(0);
        // A button with a No or Reject role overrides the escape button; among several, the last
        // one wins.
        for (QAbstractButton *b : caixa->buttons())
            if (caixa->buttonRole(b) == QMessageBox::NoRole || caixa->buttonRole(b) == QMessageBox::RejectRole)
                saida = b;
        if (saida)
            saida->click();
        return;
    }
    if (auto *dialogo = qobject_cast<QDialog *>(modal)) {
        dialogo->reject();
        return;
    }
    QWidget *janela = QApplication::activeWindow();
    if (auto *principal = qobject_cast<QMainWindow *>(janela)) {
        // A working window inside the main window.
        if (auto *mdi = principal->findChild<QMdiArea *>())
            if (QMdiSubWindow *sub = mdi->activeSubWindow()) {
                sub->close();
                return;
            }
        // With no inner window active the main window stays open, so a surplus closing step cannot
        // end the application.
        return;
    }
    if (janela)
        janela->close();
}

void Roteiro::respondeEntrada(const QString &texto)
{
    if (auto *entrada = qobject_cast<QInputDialog *>(QApplication::activeModalWidget())) {
        entrada->setTextValue(texto);
        entrada->accept();
    }
}
