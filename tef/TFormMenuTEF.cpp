/*
 * Shows a titled list of options, with a text pane beside it when that pane has content, and
 * accepts by OK, double click or, with UsaTeclasDeAtalho, a digit key. The filter on the list
 * records in m_digito whether the last key was a digit, and opcaoEscolhida relies on that flag to
 * tell a shortcut from plain movement through the rows. Options belong before showing, as
 * showEvent then selects the first row if none is selected.
 */
#include "TFormMenuTEF.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace tkavlo::tef {

TFormMenuTEF::TFormMenuTEF(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormMenuTEF"));
    setWindowTitle(QStringLiteral("Selecione uma opção"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(520, 360);
    pTitulo = new QLabel(this);
    pTitulo->setAlignment(Qt::AlignCenter);
    pTitulo->setWordWrap(true);
    QFont grande = font();
    grande.setPointSize(grande.pointSize() + 4);
    pTitulo->setFont(grande);
    lbOpcoes = new QListWidget(this);
    lbOpcoes->setObjectName(QStringLiteral("lbOpcoes"));
    lbOpcoes->setFont(grande);
    lbOpcoes->installEventFilter(this);
    mOpcao = new QPlainTextEdit(this);
    mOpcao->setReadOnly(true);
    mOpcao->hide();
    auto *split = new QSplitter(this);
    split->addWidget(lbOpcoes);
    split->addWidget(mOpcao);
    // This struct is only a short-lived carrier: the buttons belong to the dialog and outlive it,
    // and addLayout takes over the row.
    const BotoesDialogo botoes(this);
    btOK = botoes.ok;
    btCancelar = botoes.cancelar;
    btVoltar = botoes.voltar;
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pTitulo);
    layout->addWidget(split, 1);
    layout->addLayout(botoes.linha);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(lbOpcoes, &QListWidget::currentRowChanged, this, &TFormMenuTEF::opcaoEscolhida);
    connect(lbOpcoes, &QListWidget::itemClicked, this, &TFormMenuTEF::opcaoEscolhida);
    connect(lbOpcoes, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

void TFormMenuTEF::setTitulo(const QString &titulo) { pTitulo->setText(titulo); }
QString TFormMenuTEF::Titulo() const { return pTitulo->text(); }

void TFormMenuTEF::setOpcoes(const QStringList &opcoes)
{
    // Clearing also drops the current row, so setItemSelecionado has to come after this call.
    lbOpcoes->clear();
    lbOpcoes->addItems(opcoes);
}

QStringList TFormMenuTEF::Opcoes() const
{
    QStringList l;
    for (int i = 0; i < lbOpcoes->count(); ++i)
        l << lbOpcoes->item(i)->text();
    return l;
}

int TFormMenuTEF::ItemSelecionado() const { return lbOpcoes->currentRow(); }
void TFormMenuTEF::setItemSelecionado(int item) { lbOpcoes->setCurrentRow(item); }
void TFormMenuTEF::setVoltarVisivel(bool visivel) { btVoltar->setVisible(visivel); }

void TFormMenuTEF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    mOpcao->setVisible(!mOpcao->toPlainText().isEmpty());
    if (mOpcao->isVisible())
        mOpcao->setMinimumWidth(width() / 2 - 10);
    lbOpcoes->setFocus();
    if (lbOpcoes->count() > 0 && lbOpcoes->currentRow() < 0)
        lbOpcoes->setCurrentRow(0);
    // Forgets a digit typed in an earlier showing, so that a mouse click is not taken for a
    // shortcut.
    m_digito = false;
}

bool TFormMenuTEF::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lbOpcoes && event->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent *>(event)->text();
        // Any other key resets the flag, so the arrow keys change rows without closing the menu.
        m_digito = t.size() == 1 && t[0].isDigit();
        if (m_digito && UsaTeclasDeAtalho) {
            // Typing selects the option that starts with the digit; picking the
            // row already selected counts as a choice too.
            lbOpcoes->keyboardSearch(t);
            if (lbOpcoes->currentItem() && lbOpcoes->currentItem()->text().startsWith(t))
                accept();
            // Consumed here so that the list doesn't run its own search for the same digit.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormMenuTEF::opcaoEscolhida()
{
    // The visibility test keeps row changes made by code before showing from accepting the dialog.
    if (UsaTeclasDeAtalho && m_digito && isVisible())
        accept();
}

} // namespace tkavlo::tef
