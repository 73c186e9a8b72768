#include "schema/schema.h"

#include "data/firebird/fb.h"
#include "schema/sqlscript.h"

namespace varnok::schema {

namespace detail {
extern const unsigned char kSuiteSql[];
extern const std::size_t kSuiteSqlSize;
} // namespace detail

std::string_view suiteSql()
{
    return {reinterpret_cast<const char*>(detail::kSuiteSql), detail::kSuiteSqlSize};
}

void runScript(fb::Attachment& attachment, std::string_view script)
{
    for (const std::string& statement : splitStatements(script)) {
        try {
            attachment.executeImmediate(statement);
        } catch (const fb::DatabaseError& e) {
            const std::size_t nl = statement.find('\n');
            const std::string head = nl == std::string::npos ? statement : statement.substr(0, nl) + " ...";
            throw fb::DatabaseError(std::string(e.what()) + "\n-while running: " + head, e.codes(), e.sqlState());
        }
    }
}

void createSchema(fb::Attachment& attachment) { runScript(attachment, suiteSql()); }

} // namespace varnok::schema
