// What this version adds to a database of the suite: made by createSchema() in a new database
// and by upgradeSchema() in one made elsewhere or by an older version. Each statement of our
// own scripts makes one thing, and is run only when the database does not have that thing yet.
#include "schema/schema.h"

#include "data/firebird/fb.h"
#include "schema/sqlscript.h"

#include <cctype>
#include <stdexcept>
#include <utility>

namespace varnok::schema {
namespace {

// A document's lines are read by its number; a changed line is found by all its columns, and
// the product among them keeps that search to a few rows in a document of many lines. The
// suite's own index on the number alone does not.
constexpr char kLineIndex[] = "CREATE INDEX IX_PT_SUB_LINE ON PT_SUB (MASTERBILLID, PROD_ID);";
// The adjustment reads and moves the stock of each counted product in its warehouse; without an
// index a suite database reads the whole table for every product.
constexpr char kStockIndex[] = "CREATE INDEX IX_STORE_QTY_PROD_STOCK ON STORE_QTY (PROD_ID, STOCK_ID);";

// Our scripts, in the order a database is brought up. A new table of ours goes into one of
// them (results.sql for the count-results window, plan.sql for the count planner) and is an
// upgrade by that alone; a script may hold CREATE [GLOBAL TEMPORARY] TABLE, SEQUENCE, INDEX,
// EXCEPTION and TRIGGER, ALTER TABLE ... ADD column and GRANT ... ON table TO TRIGGER.
std::vector<std::string_view> ownScripts() { return {kLineIndex, kStockIndex, resultsSql(), planSql()}; }

bool hasRow(fb::Attachment& attachment, const std::string& sql, std::vector<data::Value> params)
{
    fb::Transaction read(attachment, {.readOnly = true});
    fb::Statement statement(attachment, read, sql);
    fb::ResultSet rows = statement.open(read, params);
    std::vector<data::Value> row;
    const bool found = rows.fetch(row);
    rows.close();
    read.commit();
    return found;
}

data::Value name(const std::string& n) { return data::Value::fromBytes(n); }

// The words of a statement in capitals, with "(", ")" and "," words of their own.
std::vector<std::string> words(const std::string& statement)
{
    std::vector<std::string> out;
    std::string word;
    auto end = [&] {
        if (!word.empty())
            out.push_back(std::exchange(word, {}));
    };
    for (char c : statement) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            end();
        } else if (c == '(' || c == ')' || c == ',') {
            end();
            out.emplace_back(1, c);
        } else {
            word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        }
    }
    end();
    return out;
}

// What one statement of ours makes, and how to see that a database has it already.
struct Addition {
    std::string what; // "table PT_APPLY", as varnok-db says it added it
    std::string present;
    std::vector<data::Value> params;
};

Addition additionOf(const std::string& statement)
{
    const std::vector<std::string> w = words(statement);
    auto at = [&](std::size_t i) { return i < w.size() ? w[i] : std::string(); };
    if (at(0) == "CREATE" && at(1) == "TABLE")
        return {"table " + at(2), "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ?", {name(at(2))}};
    if (at(0) == "CREATE" && at(1) == "GLOBAL" && at(2) == "TEMPORARY" && at(3) == "TABLE")
        return {"table " + at(4), "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ?", {name(at(4))}};
    if (at(0) == "CREATE" && (at(1) == "SEQUENCE" || at(1) == "GENERATOR"))
        return {"sequence " + at(2), "select 1 from RDB$GENERATORS where RDB$GENERATOR_NAME = ?", {name(at(2))}};
    if (at(0) == "CREATE" && at(1) == "EXCEPTION")
        return {"exception " + at(2), "select 1 from RDB$EXCEPTIONS where RDB$EXCEPTION_NAME = ?", {name(at(2))}};
    if (at(0) == "CREATE" && at(1) == "TRIGGER")
        return {"trigger " + at(2), "select 1 from RDB$TRIGGERS where RDB$TRIGGER_NAME = ?", {name(at(2))}};
    // GRANT privilege, ... ON [EXCEPTION] object TO TRIGGER name: present when the trigger has
    // any right on it.
    if (at(0) == "GRANT" && w.size() >= 5 && w[w.size() - 2] == "TRIGGER" && w[w.size() - 3] == "TO") {
        std::size_t on = 1;
        while (on < w.size() && w[on] != "ON")
            ++on;
        const std::string table = at(on + 1) == "EXCEPTION" ? at(on + 2) : at(on + 1);
        const std::string trigger = w.back();
        return {"rights of trigger " + trigger + " on " + table,
                "select 1 from RDB$USER_PRIVILEGES where RDB$USER = ? and RDB$USER_TYPE = 2 and RDB$RELATION_NAME = ?",
                {name(trigger), name(table)}};
    }
    if (at(0) == "ALTER" && at(1) == "TABLE" && at(3) == "ADD")
        return {"column " + at(2) + "." + at(4),
                "select 1 from RDB$RELATION_FIELDS where RDB$RELATION_NAME = ? and RDB$FIELD_NAME = ?",
                {name(at(2)), name(at(4))}};
    // CREATE [UNIQUE] [ASC | DESC] INDEX name ON table (column, ...)
    std::size_t i = 1;
    while (at(i) == "UNIQUE" || at(i) == "ASC" || at(i) == "ASCENDING" || at(i) == "DESC" || at(i) == "DESCENDING")
        ++i;
    if (at(0) == "CREATE" && at(i) == "INDEX" && at(i + 2) == "ON" && at(i + 4) == "(" && w.back() == ")") {
        const std::string index = at(i + 1);
        const std::string table = at(i + 3);
        // Present under its own name, or as an active index of the store's that starts with the
        // same columns in the same order.
        std::string present = "select 1 from RDB$INDICES where RDB$INDEX_NAME = ? union all "
                              "select 1 from RDB$INDICES i where i.RDB$RELATION_NAME = ? "
                              "and coalesce(i.RDB$INDEX_INACTIVE, 0) = 0";
        std::vector<data::Value> params{name(index), name(table)};
        std::string columns;
        int position = 0;
        for (std::size_t c = i + 5; c + 1 < w.size(); ++c) {
            if (w[c] == ",")
                continue;
            present += " and exists (select 1 from RDB$INDEX_SEGMENTS s where s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                       "and s.RDB$FIELD_POSITION = " +
                       std::to_string(position++) + " and s.RDB$FIELD_NAME = ?)";
            params.push_back(name(w[c]));
            columns += (columns.empty() ? "" : ", ") + w[c];
        }
        return {"index " + index + " on " + table + " (" + columns + ")", present, params};
    }
    throw std::logic_error("an upgrade cannot tell whether a database has what this statement makes: " + statement);
}

} // namespace

std::vector<std::string> upgradeSchema(fb::Attachment& attachment)
{
    for (const char* table : {"PT_MASTER", "PT_SUB"}) {
        if (!hasRow(attachment, "select 1 from RDB$RELATIONS where RDB$RELATION_NAME = ?", {name(table)}))
            throw std::runtime_error(attachment.database() + " has no table " + table +
                                     ": it is no database of the suite (varnok-db schema adds the tables)");
    }
    std::vector<std::string> added;
    for (std::string_view script : ownScripts()) {
        for (const std::string& statement : splitStatements(script)) {
            Addition a = additionOf(statement);
            if (hasRow(attachment, a.present, std::move(a.params)))
                continue;
            runStatement(attachment, statement);
            added.push_back(std::move(a.what));
        }
    }
    return added;
}

} // namespace varnok::schema
