/*
 * Builds a count-document database for a test and lets the test write and read its rows with plain
 * SQL. ResultsDb points the settings at a temporary host folder, writes a connections file there
 * and opens the tested connection through it. Its exec and rows work on attachments of their own,
 * so they see what the tested code has committed and not what it still holds open. The folder
 * override and the environment variables apply to the whole process, so a second ResultsDb would
 * replace the settings of the first.
 */
#pragma once

#include "data/cds/io.h"
#include "data/firebird/fb.h"
#include "data/sql/connection.h"
#include "data/textcodec.h"
#include "documents/results/lines.h"
#include "settings/hostfolder.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"
#include "tools/hostkit/hostkit.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnok::test {

inline std::string b5(const QString& s) { return data::toBig5(s); }
// Text goes into the database as Big5 bytes, so parameters are encoded here and results must be
// decoded with fromBig5.
inline data::Value val(const QString& s) { return data::Value::fromBytes(data::toBig5(s)); }
inline data::Value val(double d) { return data::Value::fromDouble(d); }
inline data::Value null() { return {}; }

/// A host folder whose Tolmar entry names `database`, and the window's connection to it; rows
/// of a count document written and read as another program would.
class ResultsDb {
public:
    explicit ResultsDb(std::string database, fb::ConnectParams params, const std::string& user = {})
        : database_(std::move(database))
        , params_(std::move(params))
    {
        unsetenv("VARNOK_CONNECTIONS");
        // The connections file is given the user but no password; the Firebird client takes it
        // from ISC_PASSWORD.
        if (!params_.password.empty())
            setenv("ISC_PASSWORD", params_.password.c_str(), 1);
        // The folder must be set and the file written before the open, because namedConnection
        // reads the entry from there.
        settings::overrideHostFolderForTesting(dir_.withSeparator());
        hostkit::writeConnections((dir_ / "dbxconnections.ini").string(), database_, user);
        connection.open(settings::namedConnection("Tolmar"));
    }
    ResultsDb()
        : ResultsDb(freshDatabase("results"), {})
    {
        // Set after the delegated constructor has made the database, since the parameters need its
        // path. That is early enough: params_ serves exec and rows, not the connection just
        // opened.
        params_ = embeddedParams(database_);
    }
    ~ResultsDb()
    {
        // Closed explicitly because members are destroyed in reverse order, which would remove
        // dir_ before connection.
        connection.close();
        settings::overrideHostFolderForTesting({});
        unsetenv("ISC_PASSWORD");
    }

    const std::string& database() const { return database_; }
    /// The window's connection opened anew as `user`.
    void reconnectAs(const std::string& user)
    {
        connection.close();
        // The user comes from the file, so it is rewritten before the open. params_ stays as it
        // was, so exec and rows go on as the first user.
        hostkit::writeConnections((dir_ / "dbxconnections.ini").string(), database_, user);
        connection.open(settings::namedConnection("Tolmar"));
    }
    const fb::ConnectParams& params() const { return params_; }

    void exec(const std::string& sql, const std::vector<data::Value>& params = {})
    {
        fb::Attachment att = fb::Attachment::connect(params_);
        fb::Transaction t(att);
        fb::Statement(att, t, sql).execute(t, params);
        // Without the commit the tested connection would not see the change; if the statement
        // throws, nothing is stored.
        t.commit();
    }
    std::vector<std::vector<data::Value>> rows(const std::string& sql, const std::vector<data::Value>& params = {})
    {
        fb::Attachment att = fb::Attachment::connect(params_);
        return test::rows(att, sql, params);
    }
    std::optional<double> number(const std::string& sql, const std::vector<data::Value>& params = {})
    {
        auto r = rows(sql, params);
        // No row and a null in the first column both give an empty result, so a sum over no rows
        // is not mistaken for 0.
        if (r.empty() || r[0][0].isNull())
            return std::nullopt;
        return r[0][0].toDouble();
    }

    /// A document in warehouse W01.
    void document(const std::string& number, const std::string& warehouse = "W01")
    {
        exec("insert into PT_MASTER (MASTERBILLID, BILL_DATE, STOCK_ID) values (?, '2026/12/22', ?)",
             {data::Value::fromBytes(number), data::Value::fromBytes(warehouse)});
    }
    /// A product of the master and its quantity row in W01 (none when `onHand` is empty).
    void product(const QString& id, const QString& barcode, std::optional<double> onHand, double avgCost = 10)
    {
        exec("insert into PRODUCT (PROD_ID, PROD_NAME, PROD_BARCODE, UNITNAME, PUT_IT, AVG_COST, STD_COST, FLAG, "
             "STOCK_QTY) values (?, ?, ?, ?, 'A01', ?, 1, ?, 'Y')",
             {val(id), val(QStringLiteral("商品") + id), val(barcode), val(QStringLiteral("個")), val(avgCost),
              val(QStringLiteral("商品"))});
        // Without onHand there is no STORE_QTY row at all, which is different from a row holding
        // 0.
        if (onHand)
            exec("insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (?, 'W01', ?)", {val(id), val(*onHand)});
    }
    /// A line as generation makes it: the product's quantity on hand at that moment.
    void line(const std::string& document, const QString& product, std::optional<double> nowQty,
              const QString& putIt = QStringLiteral("A01"), double avgCost = 10, const QString& putId = {})
    {
        // PT_QTY and ER_QTY are not listed and stay null, so a new line is not counted. The
        // warehouse is W01 whatever the document's own is, and no PRODUCT row is made.
        exec("insert into PT_SUB (MASTERBILLID, PROD_ID, PROD_NAME, PROD_BARCODE, NOW_QTY, PUT_IT, PUT_ID, STOCK_ID, "
             "AVG_COST) values (?, ?, ?, ?, ?, ?, ?, 'W01', ?)",
             {data::Value::fromBytes(document), val(product), val(QStringLiteral("商品") + product),
              val(QStringLiteral("471") + product), nowQty ? val(*nowQty) : null(), val(putIt),
              putId.isEmpty() ? null() : val(putId), val(avgCost)});
    }
    std::optional<double> storeQty(const QString& product)
    {
        return number("select sum(NOW_QTY) from STORE_QTY where PROD_ID = ? and STOCK_ID = 'W01'", {val(product)});
    }

    data::Connection connection{QStringLiteral("SQLConnection1")};

private:
    TempDir dir_{"varnok-results"};
    std::string database_;
    fb::ConnectParams params_;
};

/// temppdt.dat as the terminal driver leaves it: product, location and quantity as text.
inline void writeTerminalRecords(const std::filesystem::path& file, const std::vector<std::array<const char*, 3>>& records)
{
    cds::Packet p;
    p.fields.push_back(cds::Field::text("PROD_ID", 20));
    p.fields.push_back(cds::Field::text("PUT_ID", 10));
    // The quantity is text, so a record can hold something that is not a number.
    p.fields.push_back(cds::Field::text("QTY", 10));
    for (const auto& r : records)
        p.rows.push_back({cds::Cell::text(r[0]), cds::Cell::text(r[1]), cds::Cell::text(r[2])});
    cds::writeBinaryFile(p, file.string());
}

inline documents::results::LineKey key(const QString& product, const QString& location = QStringLiteral("A01"))
{
    // The warehouse is fixed to W01 and the location defaults to A01, matching what
    // ResultsDb::line writes by default.
    return {b5(product), "W01", b5(location)};
}

} // namespace varnok::test
