#include "data/sql/sqlprovider.h"

#include "data/errors.h"
#include "data/firebird/error.h"
#include "data/firebird/statement.h"
#include "data/firebird/writeturn.h"
#include "data/sql/columns_p.h"
#include "data/sql/connection.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <span>
#include <unordered_map>

namespace varnok::data {
namespace {

std::string several()
{
    return QCoreApplication::translate("varnok::data::SqlProvider",
                                       "More than one record changed: the row is not unique")
        .toStdString();
}

constexpr std::size_t kProgressBlock = 1024;
// New rows sent through one statement; a divisor of kProgressBlock keeps the progress steps.
constexpr std::size_t kBlockRows = 32;

// Statements prepared for one apply, by their text.
class StatementCache {
public:
    StatementCache(fb::Attachment& a, fb::Transaction& t)
        : attachment_(a)
        , transaction_(t)
    {
    }
    fb::Statement& get(const std::string& sql)
    {
        auto it = cache_.find(sql);
        if (it == cache_.end())
            it = cache_.emplace(sql, fb::Statement(attachment_, transaction_, sql)).first;
        return it->second;
    }

private:
    fb::Attachment& attachment_;
    fb::Transaction& transaction_;
    std::unordered_map<std::string, fb::Statement> cache_;
};

// "A = ? AND B IS NULL ...": every column as read.
void whereAllColumns(std::string& sql, std::vector<Value>& params, const std::vector<FieldDef>& fields,
                     const std::vector<Value>& original)
{
    sql += " WHERE ";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            sql += " AND ";
        sql += fields[i].name.toStdString();
        if (original[i].isNull()) {
            sql += " IS NULL";
        } else {
            sql += " = ?";
            params.push_back(original[i]);
        }
    }
}

// "INSERT INTO T (A, B) VALUES (?, ?)": one row, every field.
std::string insertRowSql(const std::string& table, const std::vector<FieldDef>& fields)
{
    std::string sql = "INSERT INTO " + table + " (", marks;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += (i ? ", " : "") + fields[i].name.toStdString();
        marks += i ? ", ?" : "?";
    }
    return sql + ") VALUES (" + marks + ")";
}

// "EXECUTE BLOCK (R0_0 TYPE OF COLUMN T.A = ?, ...) AS BEGIN INSERT INTO T (A, ...) VALUES
// (:R0_0, ...); ... END": `rows` rows of every field, each parameter of its column's own type,
// so a value is taken exactly as the single insert takes it.
std::string insertBlockSql(const std::string& table, const std::vector<FieldDef>& fields, std::size_t rows)
{
    std::string head = "EXECUTE BLOCK (", body = " AS BEGIN";
    for (std::size_t r = 0; r < rows; ++r) {
        body += " INSERT INTO " + table + " (";
        std::string values;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const std::string column = fields[i].name.toStdString();
            const std::string name = "R" + std::to_string(r) + "_" + std::to_string(i);
            head += (r || i ? ", " : "") + name + " TYPE OF COLUMN " + table + "." + column + " = ?";
            body += (i ? ", " : "") + column;
            values += (i ? ", :" : ":") + name;
        }
        body += ") VALUES (" + values + ");";
    }
    return head + ")" + body + " END";
}

// Rows of a block of inserts: as many as keep its text and its message well inside what the
// server takes in one statement (64 KB each).
std::size_t rowsPerBlock(const std::string& table, const std::vector<FieldDef>& fields)
{
    // Parameter names grow with the rows: the last row's text is the longest.
    const std::size_t text = insertBlockSql(table, fields, kBlockRows).size() / kBlockRows + 1;
    std::size_t message = 0;
    for (const FieldDef& f : fields)
        message += (f.kind == FieldKind::Text ? std::max<std::size_t>(32, 2 * static_cast<std::size_t>(std::max(f.size, 0))) + 4 : 8) + 4;
    constexpr std::size_t kRoom = 48 * 1024;
    return std::min({kBlockRows, kRoom / text, kRoom / message});
}

// The connection's explicit transaction, rolled back unless committed.
class ConnectionTransaction : public TransactionGuard {
public:
    ConnectionTransaction(Connection& c, HeldRows heldRows)
        : connection_(c)
    {
        connection_.startTransaction(heldRows == HeldRows::Wait);
    }
    ~ConnectionTransaction() override
    {
        if (committed_)
            return;
        try {
            connection_.rollback();
        } catch (...) {
            // The server is gone or refused the rollback: it keeps nothing of the transaction.
        }
    }
    void commit() override
    {
        connection_.commit();
        committed_ = true;
    }

private:
    Connection& connection_;
    bool committed_ = false;
};

} // namespace

SqlProvider::SqlProvider(Connection& connection, QString designSql, bool allowCommandText, QString componentName)
    : connection_(connection)
    , designSql_(std::move(designSql))
    , allowCommandText_(allowCommandText)
    , name_(std::move(componentName))
{
}

QString SqlProvider::tableFor(const QString& commandText) const
{
    if (!table_.isEmpty())
        return table_;
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_$]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = from.match(commandText.isEmpty() ? designSql_ : commandText);
    if (!m.hasMatch())
        throw DataSetError(name_, QCoreApplication::translate("varnok::data::SqlProvider", "Unable to find the table to update"));
    return m.captured(1).toUpper();
}

FetchResult SqlProvider::fetch(const QString& commandText, const std::vector<Value>& params)
{
    FetchResult result;
    fetchEach(
        commandText, params, [&](std::vector<ColumnInfo>& columns) { result.columns = std::move(columns); },
        [&](std::vector<Value>& row) { result.rows.push_back(std::move(row)); });
    return result;
}

void SqlProvider::fetchEach(const QString& commandText, const std::vector<Value>& params,
                            const std::function<void(std::vector<ColumnInfo>&)>& columns,
                            const std::function<void(std::vector<Value>&)>& row)
{
    run(commandText, params, columns, [&](fb::ResultSet& rs) {
        std::vector<Value> values;
        while (rs.fetch(values))
            row(values);
    });
}

void SqlProvider::fetchPacked(const QString& commandText, const std::vector<Value>& params,
                              const std::function<void(std::vector<ColumnInfo>&)>& columns,
                              const std::function<void(const PackedRow::Builder&)>& row)
{
    run(commandText, params, columns, [&](fb::ResultSet& rs) {
        PackedRow::Builder b;
        while (rs.fetch(b))
            row(b);
    });
}

void SqlProvider::run(const QString& commandText, const std::vector<Value>& params,
                      const std::function<void(std::vector<ColumnInfo>&)>& columns,
                      const std::function<void(fb::ResultSet&)>& read)
{
    std::string sql = (commandText.isEmpty() ? designSql_ : commandText).toStdString();
    if (sql.empty())
        throw DataSetError(name_, QCoreApplication::translate("varnok::data::SqlProvider", "No SQL statement available"));
    inTransaction(connection_, [&](fb::Transaction& t) {
        fb::Statement st(connection_.attachment(), t, sql);
        std::vector<ColumnInfo> described;
        for (const fb::Column& c : st.columns())
            described.push_back(detail::toColumnInfo(c));
        columns(described);
        fb::ResultSet rs = st.open(t, params);
        read(rs);
    });
}

ApplyResult SqlProvider::applyUpdates(const QString& commandText, const std::vector<FieldDef>& fields,
                                      const std::vector<Change>& changes, int maxErrors,
                                      const ApplyProgress& progress)
{
    ApplyResult result;
    if (changes.empty()) {
        result.committed = true;
        return result;
    }
    const std::string table = tableFor(commandText).toStdString();

    // New rows go to a server a block at a time through one statement: a round trip per block,
    // not per row (the embedded engine takes single rows faster than a block's parameters). A
    // block the server refuses is undone whole by the statement and its rows sent again one by
    // one, so a refused row is named and counted as it always was.
    std::string insertSql, blockSql;
    std::size_t blockRows = 0;
    const bool manyNew = std::count_if(changes.begin(), changes.end(), [](const Change& c) {
                             return c.op == Change::Op::Insert;
                         }) >= static_cast<std::ptrdiff_t>(kBlockRows);
    if (manyNew && !connection_.attachment().embedded()) {
        blockRows = rowsPerBlock(table, fields);
        if (blockRows > 1)
            blockSql = insertBlockSql(table, fields, blockRows);
    }

    auto work = [&](fb::Transaction& t) {
        StatementCache statements(connection_.attachment(), t);
        fb::Statement* insert = nullptr;
        fb::Statement* block = nullptr;
        std::vector<Value> blockParams;
        std::size_t singlyUntil = 0; // the rows of a refused block go one by one
        std::size_t nextProgress = 0;
        // Other processes adding rows to the same embedded file wait for these, and these for
        // them, rather than every row of both handing pages to and fro (see WriteTurn).
        std::optional<fb::WriteTurn> turn;
        if (manyNew)
            turn.emplace(connection_.attachment(), [&] {
                if (progress)
                    progress(0, changes.size());
            });
        // Sends the rows from `ci` as one block when they are all new; false when they are not,
        // or when the server refused the block: its rows then go one by one.
        auto sentAsBlock = [&](std::size_t ci) {
            if (blockSql.empty() || ci < singlyUntil || ci + blockRows > changes.size() ||
                !std::all_of(changes.begin() + static_cast<std::ptrdiff_t>(ci),
                             changes.begin() + static_cast<std::ptrdiff_t>(ci + blockRows),
                             [](const Change& c) { return c.op == Change::Op::Insert; }))
                return false;
            blockParams.clear();
            for (std::size_t r = ci; r < ci + blockRows; ++r)
                blockParams.insert(blockParams.end(), changes[r].current->begin(), changes[r].current->end());
            try {
                if (!block)
                    block = &statements.get(blockSql);
                // The block is one statement: it stored every row, or the server refused it
                // whole. Whatever the server counts (a trigger's rows, a view's), its rows are
                // never sent a second time.
                block->execute(t, blockParams);
                return true;
            } catch (const fb::DatabaseError& e) {
                if (e.connectionLost()) {
                    connection_.noteError(e);
                    throw;
                }
                // A server that takes no such block gets every row alone.
                if (!block)
                    blockSql.clear();
            }
            singlyUntil = ci + blockRows;
            return false;
        };
        for (std::size_t ci = 0; ci < changes.size(); ++ci) {
            // A block is a few milliseconds of writing: the window can show it without cost.
            if (progress && ci >= nextProgress) {
                progress(ci, changes.size());
                nextProgress = (ci / kProgressBlock + 1) * kProgressBlock;
            }
            if (sentAsBlock(ci)) {
                ci += blockRows - 1;
                continue;
            }
            const Change& ch = changes[ci];
            std::string sql;
            std::vector<Value> params;
            // An insert sends the row as it stands, by the statement prepared for the first one.
            std::span<const Value> bound;
            switch (ch.op) {
            case Change::Op::Insert: {
                if (insertSql.empty())
                    insertSql = insertRowSql(table, fields);
                bound = *ch.current;
                break;
            }
            case Change::Op::Modify: {
                sql = "UPDATE " + table + " SET ";
                bool any = false;
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    if ((*ch.original)[i] == (*ch.current)[i])
                        continue;
                    sql += (any ? ", " : "") + fields[i].name.toStdString() + " = ?";
                    params.push_back((*ch.current)[i]);
                    any = true;
                }
                if (!any)
                    continue; // nothing to send
                whereAllColumns(sql, params, fields, *ch.original);
                break;
            }
            case Change::Op::Delete:
                sql = "DELETE FROM " + table;
                whereAllColumns(sql, params, fields, *ch.original);
                break;
            }

            std::uint64_t affected = 0;
            std::string refusal;
            std::vector<std::intptr_t> codes;
            Failure failure;
            try {
                fb::Statement* statement = nullptr;
                if (ch.op == Change::Op::Insert)
                    statement = insert ? insert : (insert = &statements.get(insertSql));
                else {
                    statement = &statements.get(sql);
                    bound = params;
                }
                affected = statement->execute(t, bound);
                if (affected == 0) {
                    refusal = msg::recordChanged().toStdString();
                    failure.kind = FailureKind::Changed;
                } else if (affected > 1) {
                    refusal = several();
                }
            } catch (const fb::DatabaseError& e) {
                if (e.connectionLost()) {
                    connection_.noteError(e);
                    throw;
                }
                refusal = e.what();
                codes = e.codes();
                failure = e.failure();
            }
            if (refusal.empty())
                continue;
            ++result.refusals;
            result.refused.push_back(ci);
            if (result.reason.empty()) {
                result.reason = table + ": " + refusal;
                result.codes = std::move(codes);
                result.failure = std::move(failure);
            }
            // A change that hit several rows can never be kept.
            if (affected > 1 || result.refusals > maxErrors)
                return false;
        }
        turn.reset();
        if (progress)
            progress(changes.size(), changes.size());
        return true;
    };

    try {
        if (fb::Transaction* outer = connection_.transaction()) {
            result.committed = work(*outer);
            return result;
        }
        fb::Transaction own(connection_.attachment(), connection_.transactionOptions());
        if (work(own)) {
            own.commit();
            result.committed = true;
        } else {
            own.rollback();
        }
    } catch (const std::exception& e) {
        connection_.noteError(e);
        throw;
    }
    return result;
}

std::unique_ptr<TransactionGuard> SqlProvider::startTransaction(HeldRows heldRows)
{
    return std::make_unique<ConnectionTransaction>(connection_, heldRows);
}

} // namespace varnok::data
