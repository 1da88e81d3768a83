#pragma once
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace tkavlo::reports {

using DataRow = QVariantMap;  // column name -> value (as data/Sql.h returns rows)

// The data pipelines of one report run. A pipeline's current row is its first row,
// except for the report's detail pipeline, whose rows repeat the detail band.
struct ReportData {
    QHash<QString, QList<DataRow>> pipelines;
    QDateTime printedAt;  // what the date/time system variables print

    void setRows(const QString &pipeline, const QList<DataRow> &rows) { pipelines.insert(pipeline, rows); }
    void setRow(const QString &pipeline, const DataRow &row) { pipelines.insert(pipeline, {row}); }
    QList<DataRow> rows(const QString &pipeline) const { return pipelines.value(pipeline); }
    DataRow current(const QString &pipeline) const
    {
        const QList<DataRow> r = pipelines.value(pipeline);
        return r.isEmpty() ? DataRow() : r.first();
    }
};

} // namespace tkavlo::reports
