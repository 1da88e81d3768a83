#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace tkavlo {

struct ColumnDef {
    QString name;
    QString type;   // integer, float, date, memo, text
    int length = 0; // for text
    // Firebird column type as written in DDL.
    QString sqlType() const;
};

struct TableDef {
    QString name;
    QString key;                 // primary key column, may be empty
    QStringList required;        // NOT NULL besides the key
    QList<QStringList> uniques;  // unique numbers
    QString parentTable;         // item table: deleted with this parent document
    QString parentNumber;        //   joined on COD_GERENCIADOR and this column
    QStringList indexes;
    QList<ColumnDef> columns;

    bool isRequired(const QString &column) const { return column == key || required.contains(column); }
    const ColumnDef *column(const QString &name) const;
};

// The tables and columns the till uses, as compiled into the program.
const QList<TableDef> &schemaTables();
const TableDef *schemaTable(const QString &name);
// Parses the schema text format; throws std::runtime_error on a malformed line.
QList<TableDef> parseSchema(const QString &text);

} // namespace tkavlo
