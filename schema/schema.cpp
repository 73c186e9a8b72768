#include "schema/schema.h"

#include "data/firebird/fb.h"
#include "schema/sqlscript.h"

#include <stdexcept>
#include <string>

namespace varnok::schema {

namespace detail {
extern const unsigned char kSuiteSql[];
extern const std::size_t kSuiteSqlSize;
extern const unsigned char kResultsSql[];
extern const std::size_t kResultsSqlSize;
extern const unsigned char kPlanSql[];
extern const std::size_t kPlanSqlSize;
} // namespace detail

std::string_view suiteSql()
{
    // The length comes from the size constant, so the bytes need no closing zero. The view points
    // at the built-in array itself, and nothing is copied.
    return {reinterpret_cast<const char*>(detail::kSuiteSql), detail::kSuiteSqlSize};
}

void runStatement(fb::Attachment& attachment, const std::string& statement)
{
    try {
        attachment.executeImmediate(statement);
    } catch (const fb::DatabaseError& e) {
        const std::size_t nl = statement.find('\n');
        const std::string head = nl == std::string::npos ? statement : statement.substr(0, nl) + " ...";
        throw fb::DatabaseError(std::string(e.what()) + "\n-while running: " + head, e);
    }
}

void runScript(fb::Attachment& attachment, std::string_view script)
{
    // The whole script is split before anything runs, so an unclosed string or comment throws with
    // the database untouched. A failing statement ends the loop, and those after it are not tried.
    for (const std::string& statement : splitStatements(script))
        runStatement(attachment, statement);
}

std::string_view resultsSql()
{
    return {reinterpret_cast<const char*>(detail::kResultsSql), detail::kResultsSqlSize};
}

std::string_view planSql()
{
    return {reinterpret_cast<const char*>(detail::kPlanSql), detail::kPlanSqlSize};
}

void createSchema(fb::Attachment& attachment)
{
    // The order matters: upgradeSchema throws when PT_MASTER or PT_SUB is not there.
    runScript(attachment, suiteSql());
    upgradeSchema(attachment);
}

namespace {

// A GRANT takes no parameters: only a plain SQL name goes into one.
void checkUserName(std::string_view user)
{
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The emptiness test comes first, so user[0] is read only when there is a first character.
    bool plain = !user.empty() && user.size() <= 63 && letter(user[0]);
    for (char c : user)
        plain = plain && (letter(c) || digit(c) || c == '_' || c == '$');
    if (!plain)
        throw std::invalid_argument("'" + std::string(user) +
                                    "' is no user name: letters, digits, '_' and '$', starting with a letter");
    // Firebird ignores case in unquoted names, so "public" must be caught like "PUBLIC".
    std::string upper(user);
    for (char& c : upper)
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper == "PUBLIC")
        throw std::invalid_argument("PUBLIC is every account on the server, not a clerk's or a manager's account: "
                                    "grant to the account that logs in");
}

} // namespace

void grantModuleRights(fb::Attachment& attachment, std::string_view user)
{
    checkUserName(user);
    const std::string to = " TO " + std::string(user);
    for (const char* table : {"PT_MASTER", "PT_SUB", "SYS_FORMDATA"})
        attachment.executeImmediate(std::string("GRANT SELECT, INSERT, UPDATE, DELETE ON ") + table + to);
    for (const char* table : {"STOCK_ITEM", "PRODUCT", "STORE_QTY", "EMPLOYEE", "PROD_ITEM"})
        attachment.executeImmediate(std::string("GRANT SELECT ON ") + table + to);
}

void grantResultsRights(fb::Attachment& attachment, std::string_view user, bool manager)
{
    checkUserName(user);
    const std::string to = " TO " + std::string(user);
    // Counting changes no line itself: a line's count and difference follow its entries through
    // PT_COUNT_AI_LINES, so the account may add lines it finds but change none, nor any stock.
    for (const char* table : {"PT_MASTER", "PT_SUB", "STOCK_ITEM", "PRODUCT", "STORE_QTY", "EMPLOYEE", "PROD_ITEM"})
        attachment.executeImmediate(std::string("GRANT SELECT ON ") + table + to);
    attachment.executeImmediate("GRANT INSERT ON PT_SUB" + to);
    // A save holds its document's header (select ... with lock), which takes a right to update
    // it: a column that only says who changed the header last.
    attachment.executeImmediate("GRANT UPDATE (CHG_USER) ON PT_MASTER" + to);
    attachment.executeImmediate("GRANT SELECT, INSERT, UPDATE ON SYS_FORMDATA" + to);
    attachment.executeImmediate("GRANT SELECT, INSERT ON PT_COUNT" + to);
    attachment.executeImmediate("GRANT USAGE ON SEQUENCE GEN_PT_COUNT" + to);
    for (const char* table : {"PT_RECOUNT", "PT_TOLERANCE"})
        attachment.executeImmediate(std::string("GRANT SELECT, INSERT, UPDATE, DELETE ON ") + table + to);
    attachment.executeImmediate("GRANT SELECT ON PT_APPLY" + to);
    if (!manager)
        return;
    attachment.executeImmediate("GRANT INSERT ON PT_APPLY" + to);
    attachment.executeImmediate("GRANT UPDATE, INSERT ON STORE_QTY" + to);
    // The adjustment's movements pass through our temporary table on their way to the stock.
    attachment.executeImmediate("GRANT SELECT, INSERT, DELETE ON PT_ADJUST_MOVE" + to);
    // Adjustments take turns on one row.
    attachment.executeImmediate("GRANT SELECT, INSERT, UPDATE ON PT_ADJUST_TURN" + to);
}

} // namespace varnok::schema
