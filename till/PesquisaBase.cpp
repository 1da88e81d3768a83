/*
 * Builds and runs a search window shared by searches that differ in criteria, columns and query.
 * pesquisa stores the result of consulta in m_rows, preencheGrade copies it to the grid in the
 * same order, and linhaAtual leads from the current grid row back to m_rows. confirma hands that
 * row and the pending m_request to entrega and then closes, while cancela drops the request and
 * closes. The event filter lets the keyboard do it all: Enter in the text searches and moves to
 * the grid, where a second Enter confirms.
 */
#include "PesquisaBase.h"
#include "ui/Centraliza.h"
#include "ui/Formats.h"

#include "ui/KeyboardHelpers.h"
#include "ui/WindowSession.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace tkavlo {

// A text exactly as long as the width still fits: four characters fit in 4, five do not. QString
// counts UTF-16 units and not bytes, so "AÇÃO" counts as 4.
bool pesquisa::cabe(const QString &texto, int largura) { return texto.size() <= largura; }

namespace {
bool isEnter(const QKeyEvent *k) { return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter; }
} // namespace

TfrmPesquisaBase::TfrmPesquisaBase(WindowSession &principal, const QString &objectName, const QString &caption,
                                   const QStringList &criterios, int criterioPadrao, QList<Coluna> colunas)
    : QWidget(principal.widget()), m_db(principal.qryTemp()), m_colunas(std::move(colunas))
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Decides between two forms of the window: floating, frameless and on top with its own caption
    // bar, or a plain child widget that can sit in an MDI sub-window, whose frame supplies the
    // caption.
    const bool flutuante = !principal.programando();
    if (flutuante)
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(680, 440);
    if (flutuante)
        centraSobre(this, principal.widget());

    auto *outer = new QVBoxLayout(this);
    // The floating window leaves one pixel on each side for its border; the embedded one has none
    // to draw.
    outer->setContentsMargins(flutuante ? 1 : 0, flutuante ? 1 : 0, flutuante ? 1 : 0, flutuante ? 1 : 0);
    outer->setSpacing(0);
    if (flutuante) {
        // Frameless: the caption is drawn inside the window.
        setStyleSheet(QStringLiteral("TfrmPesquisaBase, #%1 { background: palette(window); border: 1px solid #1f4e79; }"
                                     "#lblTituloJanela { background: #1f4e79; color: white; font-weight: bold;"
                                     " padding: 6px 10px; }").arg(objectName));
        auto *titulo = new QLabel(caption, this);
        titulo->setObjectName(QStringLiteral("lblTituloJanela"));
        titulo->setCursor(Qt::SizeAllCursor);
        titulo->installEventFilter(this); // dragging the caption moves the window
        m_titulo = titulo;
        outer->addWidget(titulo);
    }

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 10, 10, 10);
    body->setSpacing(8);
    outer->addLayout(body);

    lblPesquisa = new QLabel(this);
    lblPesquisa->setObjectName(QStringLiteral("lblPesquisa"));
    edtPesquisa = new QLineEdit(this);
    edtPesquisa->setObjectName(QStringLiteral("edtPesquisa"));
    edtPesquisa->setMaxLength(pesquisa::kLarguraTexto);
    forceUpperCase(edtPesquisa);
    btnPesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    btnPesquisar->setObjectName(QStringLiteral("btnPesquisar"));
    btnPesquisar->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));

    auto *campo = new QVBoxLayout;
    campo->addWidget(lblPesquisa);
    auto *linha = new QHBoxLayout;
    linha->addWidget(edtPesquisa, 1);
    linha->addWidget(btnPesquisar);
    campo->addLayout(linha);
    campo->addStretch();

    auto *grupo = new QGroupBox(QStringLiteral("Pesquisar por"), this);
    grupo->setObjectName(QStringLiteral("rgPesquisarPor"));
    auto *radios = new QHBoxLayout(grupo);
    rgPesquisarPor = new QButtonGroup(this);
    // Each radio button's id is its position in criterios, so the number given by criterio(), and
    // passed on to consulta and rotulo, is an index into that list.
    for (int i = 0; i < criterios.size(); ++i) {
        auto *r = new QRadioButton(criterios.at(i), grupo);
        radios->addWidget(r);
        rgPesquisarPor->addButton(r, i);
    }
    auto *topo = new QHBoxLayout;
    topo->addLayout(campo, 1);
    topo->addWidget(grupo);
    body->addLayout(topo);

    m_model = new QStandardItemModel(this);
    QStringList titulos;
    for (const Coluna &c : std::as_const(m_colunas))
        titulos << c.titulo;
    m_model->setHorizontalHeaderLabels(titulos);
    grdPesquisa = new QTableView(this);
    grdPesquisa->setObjectName(QStringLiteral("grdPesquisa"));
    grdPesquisa->setModel(m_model);
    grdPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPesquisa->setSelectionMode(QAbstractItemView::SingleSelection);
    grdPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPesquisa->setAlternatingRowColors(true);
    grdPesquisa->verticalHeader()->hide();
    grdPesquisa->verticalHeader()->setDefaultSectionSize(22);
    grdPesquisa->horizontalHeader()->setStretchLastSection(false);
    for (int i = 0; i < m_colunas.size(); ++i)  // the grid filled from the start
        if (m_colunas.at(i).estica)
            grdPesquisa->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
    body->addWidget(grdPesquisa, 1);

    btnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    btnCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btnCancelar);
    botoes->addWidget(btnOK);
    body->addLayout(botoes);

    // These widgets would use or ignore Enter in their own way, so eventFilter sees their keys
    // first and gives each its step.
    for (QWidget *w : {static_cast<QWidget *>(edtPesquisa), static_cast<QWidget *>(btnPesquisar),
                       static_cast<QWidget *>(grdPesquisa), static_cast<QWidget *>(btnCancelar),
                       static_cast<QWidget *>(btnOK)})
        w->installEventFilter(this);
    for (QAbstractButton *b : rgPesquisarPor->buttons())
        b->installEventFilter(this);
    grdPesquisa->viewport()->installEventFilter(this);

    connect(btnPesquisar, &QPushButton::clicked, this, &TfrmPesquisaBase::pesquisa);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPesquisaBase::confirma);
    connect(btnCancelar, &QPushButton::clicked, this, &TfrmPesquisaBase::cancela);
    connect(grdPesquisa, &QTableView::doubleClicked, this, &TfrmPesquisaBase::confirma);
    // idClicked comes from clicks, not from setChecked, so setCriterio can check a button without
    // being called again.
    connect(rgPesquisarPor, &QButtonGroup::idClicked, this, &TfrmPesquisaBase::setCriterio);

    // Only checks the button: lblPesquisa gets its text when setCriterio runs. An index outside
    // the list finds no button, which leaves nothing checked and criterio() at -1.
    if (QAbstractButton *b = rgPesquisarPor->button(criterioPadrao))
        b->setChecked(true);
    edtPesquisa->setFocus();
}

int TfrmPesquisaBase::criterio() const { return rgPesquisarPor->checkedId(); }

void TfrmPesquisaBase::setCriterio(int index)
{
    if (QAbstractButton *b = rgPesquisarPor->button(index))
        b->setChecked(true);
    // The label and the focus follow the choice, so the user can type straight after picking a
    // criterion.
    lblPesquisa->setText(rotulo(index));
    edtPesquisa->setFocus();
}

// Replaces the rows before the grid is rebuilt. If consulta throws, m_rows and the grid both keep
// the previous result and still match. An empty result also moves the focus to the grid.
void TfrmPesquisaBase::pesquisa()
{
    m_rows = consulta(criterio(), edtPesquisa->text());
    preencheGrade();
    grdPesquisa->setFocus();
}

void TfrmPesquisaBase::preencheGrade()
{
    // Removes the rows only; clearing the whole model would drop the column titles too.
    m_model->removeRows(0, m_model->rowCount());
    // Grid row n must stay m_rows[n], because linhaAtual uses the grid's row number as the index.
    // Sorting or skipping rows here would make confirma deliver the wrong record.
    for (const sql::Row &r : std::as_const(m_rows)) {
        QList<QStandardItem *> items;
        for (const Coluna &c : std::as_const(m_colunas)) {
            const QVariant v = r.value(c.campo);
            // In a value column 1234.5 shows as "1234,50", while a null stays blank and does not
            // turn into "0,00".
            auto *item = new QStandardItem(c.valor && !v.isNull() ? formatoValor(v.toDouble()) : v.toString());
            // Integers are aligned right like values; other types keep the default alignment.
            if (c.valor || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // The model takes ownership of the items.
        m_model->appendRow(items);
    }
    grdPesquisa->resizeColumnsToContents();
    for (int i = 0; i < m_colunas.size(); ++i)
        if (m_colunas.at(i).estica)
            grdPesquisa->horizontalHeader()->setSectionResizeMode(i, QHeaderView::Stretch);
    // With the first row current, Enter right after the search confirms it.
    if (!m_rows.isEmpty())
        grdPesquisa->setCurrentIndex(m_model->index(0, 0));
}

sql::Row TfrmPesquisaBase::linhaAtual() const
{
    const int row = grdPesquisa->currentIndex().row();
    // Without a current cell the row is -1, so an empty grid gives an empty row, and confirma
    // delivers that.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : sql::Row();
}

void TfrmPesquisaBase::confirma()
{
    // The request is taken out first: whatever the follow-up does, it is answered once.
    const LookupRequest request = std::exchange(m_request, LookupRequest());
    // The destructor closes the window when confirma ends, after entrega has returned and also
    // when it throws.
    struct Fecha {
        TfrmPesquisaBase *w;
        ~Fecha() { w->fecha(); }
    } fechaAoFim{this};
    entrega(linhaAtual(), request);
}

void TfrmPesquisaBase::cancela()
{
    // The request is dropped without calling entrega, so no answer is delivered for it.
    m_request = LookupRequest();
    fecha();
}

void TfrmPesquisaBase::fecha()
{
    // Inside an MDI area the parent is the sub-window; closing that takes the frame away together
    // with the search.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

bool TfrmPesquisaBase::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_titulo && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        auto *m = static_cast<QMouseEvent *>(event);
        // The press stores the pointer's distance from the window's corner and each move keeps it.
        // With the window at (100,80), a press at (130,90) stores (30,10); dragging to (200,150)
        // then puts the corner at (170,140).
        if (event->type() == QEvent::MouseButtonPress)
            m_arrasto = m->globalPosition().toPoint() - frameGeometry().topLeft();
        else if (m->buttons() & Qt::LeftButton)
            move(m->globalPosition().toPoint() - m_arrasto);
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->key() == Qt::Key_Escape) {
        cancela();
        return true;
    }
    // Other keys go on to the widget, so typing and the arrow keys work as usual.
    if (!isEnter(k))
        return false;
    if (watched == edtPesquisa)
        pesquisa();
    else if (watched == grdPesquisa)
        confirma();
    else if (watched == btnPesquisar)
        btnOK->setFocus();
    else if (auto *b = qobject_cast<QAbstractButton *>(watched))
        b->click();
    return true;
}

void TfrmPesquisaBase::keyPressEvent(QKeyEvent *event)
{
    // Catches Esc when it reaches the window itself, outside the widgets watched by the filter.
    if (event->key() == Qt::Key_Escape) {
        cancela();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmPesquisaBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    // A double click that reaches the window, for instance on an empty margin, confirms the
    // current row; the grid reports its own through doubleClicked.
    confirma();
}

} // namespace tkavlo
