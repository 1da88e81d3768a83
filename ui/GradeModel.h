#pragma once
// A read-only grid over rows as the data layer returns them: one column per field, with its
// title, width and display format, and an optional colour per row.
#include "data/Sql.h"

#include <QAbstractTableModel>
#include <QColor>

#include <functional>
#include <optional>

class QTableView;

namespace tkavlo::history {

struct ColunaGrade {
    ColunaGrade(QString c, QString t, int l = 0, QString f = {}, std::function<QString(const sql::Row &)> x = {})
        : campo(std::move(c)), titulo(std::move(t)), largura(l), formato(std::move(f)), texto(std::move(x))
    {
    }

    QString campo;
    QString titulo;
    int largura = 0;     // pixels; 0 = the view's default
    QString formato;     // number display format ("######0.00"); dates show dd/MM/yyyy
    // Text computed from the whole row instead of one field (used when set).
    std::function<QString(const sql::Row &)> texto;
};

class GradeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GradeModel(QList<ColunaGrade> colunas, QObject *parent = nullptr);

    void setRows(QList<sql::Row> rows);
    const QList<sql::Row> &rows() const { return m_rows; }
    const QList<ColunaGrade> &colunas() const { return m_colunas; }

    // Text colour and background of a row (nothing = the view's own).
    std::function<std::optional<QColor>(const sql::Row &)> corTexto;
    std::function<std::optional<QColor>(const sql::Row &)> corFundo;

    // The text a cell shows.
    QString texto(int row, int column) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Puts the model into the view with the columns' widths; one row selected at a time.
    void instala(QTableView *view);

private:
    QList<ColunaGrade> m_colunas;
    QList<sql::Row> m_rows;
};

} // namespace tkavlo::history
