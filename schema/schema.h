#pragma once

#include <QDate>

#include <string>
#include <string_view>
#include <vector>

namespace varnok::fb {
class Attachment;
}

namespace varnok::schema {

/// The DDL of the suite's tables (suite.sql), as built into the program.
std::string_view suiteSql();

/// The DDL of the count-results window's own tables (results.sql): counts, recount marks,
/// tolerances and adjustments. No table of the suite changes.
std::string_view resultsSql();

/// The DDL of the count planner's own tables (plan.sql): the counts per year of each value
/// class of a warehouse.
std::string_view planSql();

/// Runs every statement of an isql-style script (SET TERM understood), each committed on its
/// own. Throws fb::DatabaseError naming the statement that failed.
void runScript(fb::Attachment& attachment, std::string_view script);
/// Runs one statement as split from a script (a trigger's body keeps its semicolons), with
/// the same error.
void runStatement(fb::Attachment& attachment, const std::string& statement);

/// Creates the suite's tables, indexes and triggers in an empty database, and then everything
/// upgradeSchema() adds: the line index, the stock index and the count-results window's tables.
void createSchema(fb::Attachment& attachment);

/// Brings a database of the suite, made elsewhere or by an older version of ours, to what
/// this version needs: each addition of ours (upgrades.cpp) that it lacks is made, in order,
/// and the others are left alone, so a second run changes nothing. Returns what it added, one
/// text each. Throws std::runtime_error when the database has no PT_MASTER or PT_SUB (it is no
/// database of the suite), fb::DatabaseError when a statement fails.
std::vector<std::string> upgradeSchema(fb::Attachment& attachment);

/// Gives `user` what the count window needs and no more: reading every table of the suite,
/// writing count documents, their lines and the window's registration. The name is checked
/// to be a plain SQL name (letters, digits, '_' and '$', starting with a letter): a GRANT takes
/// no parameters. Throws std::invalid_argument for any other name, and for PUBLIC, which would
/// give every account on the server these rights.
void grantModuleRights(fb::Attachment& attachment, std::string_view user);

/// Gives `user` what the count-results window needs besides: writing counts, recount marks
/// and tolerances, reading adjustments; with `manager` also adjusting the stock (STORE_QTY and
/// PT_APPLY). The same name check as grantModuleRights.
void grantResultsRights(fb::Attachment& attachment, std::string_view user, bool manager);

/// Fills the tables with the demo data: a Traditional Chinese product master of a few hundred
/// products, warehouses with quantities on hand, employees, subclasses and a few count
/// documents, all text in Big5; and a year of past counts in the main warehouse before `today`,
/// counted and adjusted, so that the count planner finds products counted lately, overdue and
/// never counted, and stock at zero or below. Expects empty tables.
void loadDemoData(fb::Attachment& attachment, const QDate& today = QDate::currentDate());

/// Adds `count` products ("G0000001"...: numbering goes on after products generated before),
/// each with a quantity on hand in warehouse W01 (made when missing), in one transaction with
/// one prepared statement. The same seed gives the same products.
void generateProducts(fb::Attachment& attachment, int count, unsigned seed);

} // namespace varnok::schema
