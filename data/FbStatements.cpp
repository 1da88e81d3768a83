/*
 * Runs SQL through the Firebird client library on the attachment that the Qt driver already holds.
 * run() finds the state kept for the connection, takes or prepares the statement, binds the
 * values, executes it and reads the rows into memory. Prepared statements are kept by their text,
 * and the state is kept per thread and connection name. Between begin() and commit() or rollback()
 * statements share one transaction; otherwise run() starts and commits one for each. Failures
 * reach the caller as DbError, classified by raiseDbError.
 */
#include "FbStatements.h"
#include "DbError.h"
#include "DbFailure.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>

#include <ibase.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tkavlo::fb {

namespace {

constexpr unsigned short kDialect = SQL_DIALECT_V6;
// Statements kept per attachment; past this the oldest texts are prepared again.
constexpr int kMaxStatements = 256;

struct DaFree {
    void operator()(XSQLDA *da) const { std::free(da); }
};
using Da = std::unique_ptr<XSQLDA, DaFree>;

// An XSQLDA ends in an array of column entries, so it is allocated by computed size and released
// with free. sqln is the room available; the library puts the number really needed in sqld.
Da newDa(int n)
{
    n = std::max(n, 1);
    Da da(static_cast<XSQLDA *>(std::calloc(1, XSQLDA_LENGTH(n))));
    if (!da)
        throw std::bad_alloc();
    da->version = SQLDA_VERSION1;
    da->sqln = short(n);
    return da;
}

// A parameter as the server described it (binding may change the copy in the XSQLDA).
struct Described {
    short type, scale, subtype, len;
};

// The handle is not released by destruction: freeStatement must be called while the attachment
// lives. out points into outData and outNull, so neither vector may be resized after
// allocateOutput.
struct Prepared {
    isc_stmt_handle handle = 0;
    Da in, out;
    std::vector<Described> params;
    std::vector<char> outData;
    std::vector<short> outNull;
    int type = 0;
    QStringList columns;
};

// handle tells whether the connection was reopened since the last use. unit is non-zero only while
// a transaction started by begin() is open.
struct Attachment {
    isc_db_handle handle = 0;
    isc_tr_handle unit = 0;
    bool utf8 = true;
    QHash<QString, std::shared_ptr<Prepared>> statements;
};

// The attachments of this thread's connections, by connection name. A Qt connection is used
// only by the thread that opened it (the background worker opens its own clone), so nothing
// here is shared between threads, and a worker's statements go when its thread ends.
QHash<QString, Attachment> &attachments()
{
    thread_local QHash<QString, Attachment> all;
    return all;
}

// The driver's text of a failed call, as the Qt driver reports it.
QSqlError errorOf(const ISC_STATUS *status, const char *what)
{
    const QString text = statusText(status);
    // The code becomes text such as "-803", which classifyDbError compares; the general -1 is left
    // empty, so the message text decides.
    const ISC_LONG code = isc_sqlcode(status);
    return QSqlError(QString::fromLatin1(what), text, QSqlError::StatementError,
                     code != -1 ? QString::number(code) : QString());
}

isc_db_handle driverHandle(const QSqlDatabase &db)
{
    // The driver hands over its handle inside a QVariant. Checking the size before the cast
    // refuses a handle that cannot be Firebird's, and an absent driver gives an invalid variant.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || h.metaType().sizeOf() != int(sizeof(isc_db_handle)))
        throw DbError(QStringLiteral("Erro no banco de dados: a conexão não é do Firebird."));
    return *static_cast<const isc_db_handle *>(h.constData());
}

// Safe to call twice, because the handle is zeroed; a failure to drop is ignored.
void freeStatement(Prepared &p)
{
    ISC_STATUS_ARRAY status;
    if (p.handle)
        isc_dsql_free_statement(status, &p.handle, DSQL_drop);
    p.handle = 0;
}

// Gives the state for the current attachment, opening the connection if needed. The reference
// points into the hash, so it must not be used after forget() or after another connection has been
// added.
Attachment &attachmentOf(QSqlDatabase db)
{
    if (!db.isOpen())
        forget(db);
    ensureOpen(db);
    const isc_db_handle handle = driverHandle(db);
    Attachment &a = attachments()[db.connectionName()];
    // A different handle means the connection was reopened, so the old statements are discarded
    // without a call to drop them: they belonged to the previous attachment.
    if (a.handle != handle) {
        a = Attachment();
        a.handle = handle;
        const QString options = db.connectOptions().toUpper();
        // With no LC_CTYPE option the text is taken as UTF-8. "ISC_DPB_LC_CTYPE=WIN1252" names a
        // set that is neither UTF8 nor UNICODE_FSS, so text goes through Latin-1.
        a.utf8 = !options.contains(QLatin1String("LC_CTYPE")) || options.contains(QLatin1String("UTF8"))
              || options.contains(QLatin1String("UNICODE_FSS"));
    }
    return a;
}

QByteArray encode(const Attachment &a, const QString &text) { return a.utf8 ? text.toUtf8() : text.toLatin1(); }
QString decode(const Attachment &a, const char *data, int size)
{
    return a.utf8 ? QString::fromUtf8(data, size) : QString::fromLatin1(data, size);
}

[[noreturn]] void fail(QSqlDatabase db, const ISC_STATUS *status, const char *what)
{
    const QSqlError error = errorOf(status, what);
    raiseDbError(db, error);
}

// The answer is the item byte, a two-byte length with the low byte first, then the value: after
// the item, 4 0 1 0 0 0 means length 4 and type 1. Returns 0 when the type cannot be read, which
// execute treats as a statement without a cursor.
int statementType(ISC_STATUS *status, isc_stmt_handle *handle)
{
    const char item = isc_info_sql_stmt_type;
    char buffer[16] = {};
    if (isc_dsql_sql_info(status, handle, 1, &item, sizeof buffer, buffer) || buffer[0] != isc_info_sql_stmt_type)
        return 0;
    const short len = short(isc_vax_integer(buffer + 1, 2));
    return int(isc_vax_integer(buffer + 3, len));
}

// Output buffers: every column nullable, values laid out 8-byte aligned.
void allocateOutput(Prepared &p)
{
    XSQLDA *out = p.out.get();
    size_t size = 0;
    std::vector<size_t> offsets;
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        // A VARCHAR carries a two-byte length before its text: 10 bytes of text need 12, rounded
        // up to 16. Offsets are collected first because the buffer's address is known only once
        // the total is.
        const size_t len = size_t(v.sqllen) + ((v.sqltype & ~1) == SQL_VARYING ? 2 : 0);
        offsets.push_back(size);
        size += (len + 7) & ~size_t(7);
    }
    // The spare bytes keep the buffers non-empty even for a statement that returns no columns.
    p.outData.assign(size + 8, 0);
    p.outNull.assign(size_t(out->sqld) + 1, 0);
    for (int i = 0; i < out->sqld; ++i) {
        XSQLVAR &v = out->sqlvar[i];
        // The low bit of sqltype marks a column as nullable, which makes the library fill in the
        // indicator that readRow tests.
        v.sqltype = short(v.sqltype | 1);
        v.sqldata = p.outData.data() + offsets[size_t(i)];
        v.sqlind = &p.outNull[size_t(i)];
        p.columns << QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
    }
}

// Prepares the text and records all that later runs need: parameter types, output buffers, column
// names and statement type. The caller decides whether to keep the result.
std::shared_ptr<Prepared> prepare(QSqlDatabase db, Attachment &a, isc_tr_handle *tr, const QString &text)
{
    ISC_STATUS_ARRAY status;
    auto p = std::make_shared<Prepared>();
    if (isc_dsql_allocate_statement(status, &a.handle, &p->handle))
        fail(db, status, "Unable to create statement");
    // A statement that cannot be prepared or described is released before the error is raised.
    auto falha = [&](const char *what) {
        const QSqlError error = errorOf(status, what);
        freeStatement(*p);
        raiseDbError(db, error);
    };
    p->out = newDa(16);
    const QByteArray sql = encode(a, text);
    if (isc_dsql_prepare(status, tr, &p->handle, 0, sql.constData(), kDialect, p->out.get()))
        falha("Could not prepare statement");
    // Sixteen entries are a first guess. For 20 columns sqld is 20 and sqln 16, so a larger area
    // is made and the statement described again; parameters are handled the same way.
    if (p->out->sqld > p->out->sqln) {
        p->out = newDa(p->out->sqld);
        if (isc_dsql_describe(status, &p->handle, kDialect, p->out.get()))
            falha("Could not describe statement");
    }
    p->in = newDa(16);
    if (isc_dsql_describe_bind(status, &p->handle, kDialect, p->in.get()))
        falha("Could not describe input statement");
    if (p->in->sqld > p->in->sqln) {
        p->in = newDa(p->in->sqld);
        if (isc_dsql_describe_bind(status, &p->handle, kDialect, p->in.get()))
            falha("Could not describe input statement");
    }
    for (int i = 0; i < p->in->sqld; ++i) {
        const XSQLVAR &v = p->in->sqlvar[i];
        // The nullable bit is stripped so that bind can switch on the bare type.
        p->params.push_back({short(v.sqltype & ~1), v.sqlscale, v.sqlsubtype, v.sqllen});
    }
    p->type = statementType(status, &p->handle);
    allocateOutput(*p);
    return p;
}

// ISC_DATE counts days from 1858-11-17; ISC_TIME tenths of a millisecond.
const QDate kIscEpoch(1858, 11, 17);

// Days count from the epoch, so 1858-11-18 is 1 and earlier dates are negative. One second after
// midnight is 1000 ms, stored as 10000; reading back divides by 10 and drops anything finer than a
// millisecond.
ISC_DATE iscDate(const QDate &d) { return ISC_DATE(kIscEpoch.daysTo(d)); }
ISC_TIME iscTime(const QTime &t) { return ISC_TIME(t.msecsSinceStartOfDay()) * 10; }
QDate qDate(ISC_DATE d) { return kIscEpoch.addDays(d); }
QTime qTime(ISC_TIME t) { return QTime::fromMSecsSinceStartOfDay(int(t / 10)); }

// Storage for one execution's parameter values.
struct Bound {
    // The parameter descriptors point into these two vectors, so a Bound must live until the
    // execute call returns and must not be resized after bind has filled it.
    std::vector<QByteArray> values;
    std::vector<short> nulls;
};

QByteArray bytesOf(const void *p, size_t n) { return QByteArray(static_cast<const char *>(p), qsizetype(n)); }

// Stores the value as a new blob in the same transaction and returns its identifier, which is what
// the parameter carries. A byte array is written as it is; other values are written as encoded
// text.
QByteArray writeBlob(QSqlDatabase db, Attachment &a, isc_tr_handle *tr, const QVariant &value)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    if (isc_create_blob2(status, &a.handle, tr, &blob, &id, 0, nullptr))
        fail(db, status, "Unable to create BLOB");
    const QByteArray data = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray()
                                                                         : encode(a, value.toString());
    // A segment's length is an unsigned short, so data goes in pieces: 70000 bytes become 32768,
    // 32768 and 4464. An empty value gives a blob with no segments.
    for (qsizetype at = 0; at < data.size(); at += 32768) {
        const auto n = static_cast<unsigned short>(std::min<qsizetype>(32768, data.size() - at));
        if (isc_put_segment(status, &blob, n, data.constData() + at)) {
            const QSqlError error = errorOf(status, "Unable to write BLOB");
            ISC_STATUS_ARRAY ignored;
            isc_cancel_blob(ignored, &blob);
            raiseDbError(db, error);
        }
    }
    if (isc_close_blob(status, &blob))
        fail(db, status, "Unable to close BLOB");
    return bytesOf(&id, sizeof id);
}

// Rewrites the whole parameter descriptor on each run from the kept description, since an earlier
// run may have left, say, a SMALLINT marked as SQL_INT64.
void bind(QSqlDatabase db, Attachment &a, isc_tr_handle *tr, Prepared &p, const QVariantList &params, Bound &b)
{
    XSQLDA *in = p.in.get();
    b.values.assign(size_t(in->sqld), QByteArray());
    b.nulls.assign(size_t(in->sqld) + 1, 0);
    for (int i = 0; i < in->sqld; ++i) {
        XSQLVAR &v = in->sqlvar[i];
        const Described &d = p.params[size_t(i)];
        // Parameters missing from the list bind as null, and values beyond the statement's count
        // are ignored.
        const QVariant value = i < params.size() ? params[i] : QVariant();
        QByteArray &data = b.values[size_t(i)];
        short type = d.type;
        short len = d.len;
        const short scale = d.scale;
        if (value.isNull()) {
            b.nulls[size_t(i)] = -1;
            // A null still gets a zeroed buffer of at least 8 bytes, so sqldata points at real
            // storage.
            data = QByteArray(std::max<int>(8, d.len + 2), '\0');
        } else {
            // Values are converted on this side, as the Qt driver converts them: text that
            // is not a number binds as 0, never as SQL.
            switch (type) {
            case SQL_SHORT:
            case SQL_LONG:
            case SQL_INT64: {
                qint64 n;
                // Integers of any width are sent as 64-bit with the column's scale. At scale -2
                // the double 0.29 times 100 is just under 29 and is rounded to 29, not cut to 28;
                // the int 5 is multiplied exactly, giving 500.
                if (scale < 0 && value.metaType().id() != QMetaType::Int && value.metaType().id() != QMetaType::LongLong)
                    n = qRound64(value.toDouble() * std::pow(10.0, -scale));
                else
                    n = value.toLongLong() * qint64(std::llround(std::pow(10.0, -scale)));
                data = bytesOf(&n, sizeof n);
                type = SQL_INT64;
                len = sizeof n;
                break;
            }
            case SQL_FLOAT:
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                const double x = value.toDouble();
                data = bytesOf(&x, sizeof x);
                type = SQL_DOUBLE;
                len = sizeof x;
                break;
            }
            case SQL_TYPE_DATE: {
                const ISC_DATE x = iscDate(value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                                         : value.toDate());
                data = bytesOf(&x, sizeof x);
                break;
            }
            case SQL_TYPE_TIME: {
                const ISC_TIME x = iscTime(value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().time()
                                                                                         : value.toTime());
                data = bytesOf(&x, sizeof x);
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime when = value.metaType().id() == QMetaType::QDate ? value.toDate().startOfDay()
                                                                                 : value.toDateTime();
                const ISC_TIMESTAMP x{iscDate(when.date()), iscTime(when.time())};
                data = bytesOf(&x, sizeof x);
                break;
            }
            case SQL_BOOLEAN: {
                const char x = value.toBool() ? 1 : 0;
                data = bytesOf(&x, 1);
                break;
            }
            case SQL_BLOB:
                data = writeBlob(db, a, tr, value);
                break;
            // This type belongs to a parameter that is only tested for null, so the indicator
            // matters and the bytes do not.
            case SQL_NULL:
                data = QByteArray(8, '\0');
                break;
            default:
                data = value.metaType().id() == QMetaType::QByteArray ? value.toByteArray() : encode(a, value.toString());
                // Sent as fixed text of its exact length, which avoids the two-byte prefix of a
                // VARCHAR; the server converts it to the column's type.
                type = SQL_TEXT;
                if (data.size() > 32765) // the longest text a parameter holds: refused, never cut
                    throw DbError(QStringLiteral("Erro no banco de dados: texto longo demais (%1 bytes) para o campo.")
                                      .arg(data.size()));
                len = short(data.size());
                break;
            }
        }
        // The nullable bit makes the server look at the indicator, which is 0 for a value and -1
        // for null.
        v.sqltype = short(type | 1);
        v.sqllen = len;
        v.sqlscale = scale;
        v.sqlsubtype = d.subtype;
        v.sqldata = data.data();
        v.sqlind = &b.nulls[size_t(i)];
    }
}

// Returns the raw bytes, for text blobs too; decoding is left to the caller.
QVariant readBlob(QSqlDatabase db, Attachment &a, isc_tr_handle *tr, ISC_QUAD id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    if (isc_open_blob2(status, &a.handle, tr, &blob, &id, 0, nullptr))
        fail(db, status, "Unable to open BLOB");
    QByteArray data;
    char buffer[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buffer, buffer);
        // isc_segment is not a failure: the segment was longer than the buffer, so this part is
        // kept and the next call continues it. isc_segstr_eof is the normal end.
        if (rc && rc != isc_segment) {
            if (rc == isc_segstr_eof)
                break;
            const QSqlError error = errorOf(status, "Unable to read BLOB");
            ISC_STATUS_ARRAY ignored;
            isc_close_blob(ignored, &blob);
            raiseDbError(db, error);
        }
        data.append(buffer, got);
    }
    isc_close_blob(status, &blob);
    return data;
}

// Gives a null column the type its value would have had, so a null NUMERIC with decimals is a null
// double. Keep it in step with the conversions in readRow.
QMetaType metaTypeOf(const XSQLVAR &v)
{
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
    case SQL_LONG:
        return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::Int);
    case SQL_INT64:
        return QMetaType(v.sqlscale < 0 ? QMetaType::Double : QMetaType::LongLong);
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return QMetaType(QMetaType::Double);
    case SQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case SQL_TYPE_TIME:
        return QMetaType(QMetaType::QTime);
    case SQL_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    case SQL_BOOLEAN:
        return QMetaType(QMetaType::Bool);
    case SQL_BLOB:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

template <typename T> T valueAt(const char *p)
{
    T x;
    // Copying the bytes avoids reading a char buffer through a pointer of another type.
    std::memcpy(&x, p, sizeof x);
    return x;
}

// A NUMERIC/DECIMAL comes as a double, a plain integer as int (64-bit for BIGINT).
QVariant scaled(qint64 n, short scale, bool wide)
{
    // The stored 999 with scale -2 gives 9.99.
    if (scale < 0)
        return double(n) / std::pow(10.0, -scale);
    return wide ? QVariant(qlonglong(n)) : QVariant(int(n));
}

// Converts the row now in the output buffers. Blob columns need further calls in the same
// transaction, so it must run before the commit.
QVariantList readRow(QSqlDatabase db, Attachment &a, isc_tr_handle *tr, const Prepared &p)
{
    const XSQLDA *out = p.out.get();
    QVariantList row;
    row.reserve(out->sqld);
    for (int i = 0; i < out->sqld; ++i) {
        const XSQLVAR &v = out->sqlvar[i];
        if (*v.sqlind < 0) {
            row << QVariant(metaTypeOf(v));
            continue;
        }
        const char *data = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_TEXT: {
            QString s = decode(a, data, v.sqllen);
            // A CHAR(n) of a multi-byte character set comes padded to its bytes: keep n characters.
            const int bytesPerChar = (v.sqlsubtype & 0xff) == 4 ? 4 : (v.sqlsubtype & 0xff) == 3 ? 3 : 1;
            if (bytesPerChar > 1 && s.size() > v.sqllen / bytesPerChar)
                s.truncate(v.sqllen / bytesPerChar);
            row << s;
            break;
        }
        case SQL_VARYING:
            row << decode(a, data + 2, valueAt<unsigned short>(data));
            break;
        case SQL_SHORT:
            row << scaled(valueAt<short>(data), v.sqlscale, false);
            break;
        case SQL_LONG:
            row << scaled(valueAt<ISC_LONG>(data), v.sqlscale, false);
            break;
        case SQL_INT64:
            row << scaled(valueAt<ISC_INT64>(data), v.sqlscale, true);
            break;
        case SQL_FLOAT:
            row << double(valueAt<float>(data));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            row << valueAt<double>(data);
            break;
        case SQL_TYPE_DATE:
            row << qDate(valueAt<ISC_DATE>(data));
            break;
        case SQL_TYPE_TIME:
            row << qTime(valueAt<ISC_TIME>(data));
            break;
        case SQL_TIMESTAMP: {
            const auto ts = valueAt<ISC_TIMESTAMP>(data);
            row << QDateTime(qDate(ts.timestamp_date), qTime(ts.timestamp_time));
            break;
        }
        case SQL_BOOLEAN:
            row << bool(*data);
            break;
        case SQL_BLOB:
            row << readBlob(db, a, tr, valueAt<ISC_QUAD>(data));
            break;
        default:
            row << QVariant();
            break;
        }
    }
    return row;
}

// Rows inserted, updated or deleted by the last execution.
int affectedRows(ISC_STATUS *status, Prepared &p)
{
    const char item = isc_info_sql_records;
    char buffer[64] = {};
    if (isc_dsql_sql_info(status, &p.handle, 1, &item, sizeof buffer, buffer) || buffer[0] != isc_info_sql_records)
        return -1;
    int total = 0;
    // After the item byte and a two-byte length come groups of kind, two-byte length and count, 7
    // bytes each with a 4-byte count. The count of rows selected is stepped over, so an update
    // that reads 5 rows and changes 3 gives 3.
    for (const char *c = buffer + 3; *c != isc_info_end && c < buffer + sizeof buffer - 7;) {
        const char kind = *c;
        const short len = short(isc_vax_integer(c + 1, 2));
        const int count = int(isc_vax_integer(c + 3, len));
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            total += count;
        c += 3 + len;
    }
    return total;
}

// A snapshot sees the data as of its start, so changing a row that someone else has changed since
// then fails as an update conflict, which classifyDbError reports as Conflict.
void startTransaction(QSqlDatabase db, Attachment &a, isc_tr_handle *tr)
{
    // Snapshot, read-write, waiting for locks: what the driver itself starts.
    static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_wait};
    ISC_STATUS_ARRAY status;
    if (isc_start_transaction(status, tr, 1, &a.handle, short(sizeof tpb), tpb))
        fail(db, status, "Could not start transaction");
}

// Executes a prepared statement in `tr`.
Result execute(QSqlDatabase db, Attachment &a, isc_tr_handle *tr, Prepared &p, const QVariantList &params)
{
    ISC_STATUS_ARRAY status;
    Bound bound;
    bind(db, a, tr, p, params, bound);
    XSQLDA *in = p.in->sqld > 0 ? p.in.get() : nullptr;
    Result r;
    r.columns = p.columns;
    // Only these two types open a cursor. The fetch loop reads rows to the end, so the result no
    // longer depends on the statement or the transaction.
    if (p.type == isc_info_sql_stmt_select || p.type == isc_info_sql_stmt_select_for_upd) {
        if (isc_dsql_execute(status, tr, &p.handle, kDialect, in))
            fail(db, status, "Unable to execute query");
        ISC_STATUS rc;
        try {
            while ((rc = isc_dsql_fetch(status, &p.handle, kDialect, p.out.get())) == 0)
                r.rows << readRow(db, a, tr, p);
        } catch (...) {
            // A kept statement whose cursor stays open cannot be executed again, so it is closed
            // before the error goes on.
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, &p.handle, DSQL_close);
            throw;
        }
        // Fetch answers 0 for a row and 100 after the last one; anything else is an error.
        if (rc != 100) {
            const QSqlError error = errorOf(status, "Could not fetch next item");
            ISC_STATUS_ARRAY ignored;
            isc_dsql_free_statement(ignored, &p.handle, DSQL_close);
            raiseDbError(db, error);
        }
        if (isc_dsql_free_statement(status, &p.handle, DSQL_close))
            fail(db, status, "Unable to close statement");
        return r;
    }
    // Other statements return at most one row here, straight from the execute call, as with a
    // RETURNING clause or a procedure's output.
    XSQLDA *out = p.out->sqld > 0 ? p.out.get() : nullptr;
    if (isc_dsql_execute2(status, tr, &p.handle, kDialect, in, out))
        fail(db, status, "Unable to execute query");
    if (out)
        r.rows << readRow(db, a, tr, p);
    if (p.type == isc_info_sql_stmt_insert || p.type == isc_info_sql_stmt_update || p.type == isc_info_sql_stmt_delete
        || (p.type == isc_info_sql_stmt_exec_procedure && out))
        r.affected = affectedRows(status, p);
    return r;
}

// Handles are freed one by one before clearing, because removing a Prepared does not release its
// handle.
void dropStatements(Attachment &a)
{
    for (const auto &p : std::as_const(a.statements))
        freeStatement(*p);
    a.statements.clear();
}

} // namespace

namespace {
// Holds only a pointer to the observer's function, so the ObservaComandos object must outlive its
// use. Each object restores the previous pointer, so nested ones must end in reverse order.
thread_local const std::function<void(const QString &)> *t_observador = nullptr;
} // namespace

ObservaComandos::ObservaComandos(std::function<void(const QString &)> observador)
    : m_observador(std::move(observador)), m_anterior(t_observador)
{
    t_observador = &m_observador;
}

ObservaComandos::~ObservaComandos() { t_observador = m_anterior; }

Result run(QSqlDatabase db, const QString &statement, const QVariantList &params)
{
    // Called before the database is touched, so statements that later fail are reported too.
    if (t_observador)
        (*t_observador)(statement);
    Attachment &a = attachmentOf(db);
    // With a transaction from begin() open, the statement joins it and is neither committed nor
    // rolled back here; on an error it stays open for its owner to end.
    const bool own = a.unit == 0;
    isc_tr_handle ownTr = 0;
    isc_tr_handle *tr = own ? &ownTr : &a.unit;
    if (own)
        startTransaction(db, a, tr);
    try {
        // The exact text is the key, so a difference in spacing or in a literal value prepares
        // anew. The shared pointer keeps p valid even if the kept set is emptied.
        std::shared_ptr<Prepared> p = a.statements.value(statement);
        if (!p) {
            p = prepare(db, a, tr, statement);
            if (p->type == isc_info_sql_stmt_ddl) {
                // Definitions change what kept statements were prepared against, and a kept
                // statement holds its tables in use: start afresh.
                dropStatements(a);
            } else {
                // At the limit the whole set is released, not one entry, and texts are prepared
                // again as they come.
                if (a.statements.size() >= kMaxStatements)
                    dropStatements(a);
                a.statements.insert(statement, p);
            }
        }
        Result r = execute(db, a, tr, *p, params);
        // A definition is not among the kept statements, so it is freed here after its single use.
        if (p->type == isc_info_sql_stmt_ddl)
            freeStatement(*p);
        if (own) {
            ISC_STATUS_ARRAY status;
            if (isc_commit_transaction(status, tr))
                fail(db, status, "Unable to commit transaction");
        }
        return r;
    } catch (...) {
        // The handle is zero once the commit has succeeded or if no transaction was started, and
        // then there is nothing to undo.
        if (own && *tr) {
            ISC_STATUS_ARRAY ignored;
            isc_rollback_transaction(ignored, tr);
        }
        throw;
    }
}

void begin(QSqlDatabase db)
{
    Attachment &a = attachmentOf(db);
    // Transactions do not nest: a second begin() before commit() or rollback() is refused.
    if (a.unit)
        throw DbError(QStringLiteral("Erro no banco de dados: uma transação já está aberta nesta conexão."));
    startTransaction(db, a, &a.unit);
}

void commit(QSqlDatabase db)
{
    // Looks the state up directly, because attachmentOf could open a connection just to commit.
    // Without an open transaction this does nothing.
    auto it = attachments().find(db.connectionName());
    if (it == attachments().end() || !it->unit)
        return;
    ISC_STATUS_ARRAY status;
    if (isc_commit_transaction(status, &it->unit)) {
        // The error is saved first, then the rollback clears unit; otherwise the next begin()
        // would find a transaction still open.
        const QSqlError error = errorOf(status, "Unable to commit transaction");
        rollback(db);
        raiseDbError(db, error);
    }
    it->unit = 0;
}

// Cannot throw, so it can be called while another error is being handled. unit is cleared even
// when the library reports a failure.
void rollback(QSqlDatabase db) noexcept
{
    auto it = attachments().find(db.connectionName());
    if (it == attachments().end() || !it->unit)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &it->unit);
    it->unit = 0;
}

QString statusText(const intptr_t *status)
{
    // ISC_STATUS must be as wide as the parameter's type, since the vector is walked element by
    // element.
    static_assert(sizeof(ISC_STATUS) == sizeof(intptr_t));
    QString text;
    char buffer[1024];
    const ISC_STATUS *p = status;
    while (fb_interpret(buffer, sizeof buffer, &p)) {
        if (!text.isEmpty())
            text += QStringLiteral(" - ");
        text += QString::fromUtf8(buffer);
    }
    return text;
}

// Only discards the records and does not free the handles, so it is meant for a connection that is
// already closed.
void forget(const QSqlDatabase &db)
{
    // The attachment is gone: its statements and transaction went with it.
    attachments().remove(db.connectionName());
}

} // namespace tkavlo::fb
