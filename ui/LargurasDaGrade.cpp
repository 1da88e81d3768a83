/*
 * Shares out a grid's width with a helper object that recalculates at installation and on each
 * resize of the viewport. Each pass starts again from the designed widths, so columns narrowed
 * earlier grow back when room returns.
 */
#include "ui/LargurasDaGrade.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

namespace tkavlo {

namespace {

class Larguras : public QObject {
public:
    Larguras(QTableView *grade, QList<int> larguras, int principal)
        : QObject(grade), m_grade(grade), m_larguras(std::move(larguras)), m_principal(principal)
    {
        // The viewport is watched because its width is the room the columns really have, without
        // scroll bars or the row header.
        grade->viewport()->installEventFilter(this);
        // The column must already exist in the header, so the grid needs its model before this
        // object is made.
        grade->horizontalHeader()->setSectionResizeMode(principal, QHeaderView::Stretch);
        aplica();
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            aplica();
        return false;
    }

private:
    void aplica()
    {
        QHeaderView *cabecalho = m_grade->horizontalHeader();
        const int numero = m_grade->fontMetrics().horizontalAdvance(QStringLiteral("0.000,000")) + 12;
        const int texto = m_grade->fontMetrics().averageCharWidth() * 30;  // a product name
        int outras = 0;
        QList<int> minimos;
        for (int c = 0; c < m_larguras.size(); ++c) {
            const int legenda = cabecalho->sectionSizeHint(c);
            // With a 70-pixel figure, a column designed at 120 with a 50-pixel caption may shrink
            // to 70; one designed at 40 stays at its caption's 50.
            minimos << qMax(legenda, qMin(numero, m_larguras.at(c)));
            if (c != m_principal) {
                cabecalho->resizeSection(c, qMax(m_larguras.at(c), legenda));
                // Read back from the header, which may have applied its own minimum size.
                outras += cabecalho->sectionSize(c);
            }
        }
        // Others at 400 plus 180 for the text in a 500-pixel viewport leave 80 to cut. Columns
        // give way from left to right: if the first can lose 50, the next loses at most 30.
        int excesso = outras + texto - m_grade->viewport()->width();
        for (int c = 0; c < m_larguras.size() && excesso > 0; ++c) {
            if (c == m_principal)
                continue;
            const int corte = qMin(excesso, cabecalho->sectionSize(c) - minimos.at(c));
            if (corte > 0) {
                cabecalho->resizeSection(c, cabecalho->sectionSize(c) - corte);
                excesso -= corte;
            }
        }
    }

    QTableView *m_grade;
    QList<int> m_larguras;
    int m_principal;
};

} // namespace

void instalaLarguras(QTableView *grade, const QList<int> &larguras, int principal)
{
    // Not leaked: the constructor makes the grid its parent.
    new Larguras(grade, larguras, principal);
}

} // namespace tkavlo
