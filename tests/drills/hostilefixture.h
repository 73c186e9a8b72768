#pragma once

#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"
#include "data/textcodec.h"
#include "tests/forms/count/countfixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnok::data {

/// Values as their kind and bytes, in failure messages.
inline void PrintTo(const Value& v, std::ostream* os)
{
    if (!v.isText()) {
        *os << (v.isNull() ? std::string("null") : std::to_string(v.toDouble()));
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    *os << '"';
    for (unsigned char c : v.bytes()) {
        if (c >= 0x20 && c < 0x7f)
            *os << c;
        else
            *os << "\\x" << hex[c >> 4] << hex[c & 15];
    }
    *os << '"';
}

} // namespace varnok::data

namespace varnok::test {

/// Text that must reach the server as bytes and nothing else: SQL, quotes, wildcards, NUL
/// bytes, bytes that are no code page 950 text, values longer than any column.
struct Hostile {
    const char* name;
    std::string bytes;
};

inline std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

inline const std::vector<Hostile>& hostileTexts()
{
    static const std::vector<Hostile> all = {
        {"sql", "x'); delete from PT_SUB; --"},
        {"quotes", "O'Hara \"q\" `b` ''"},
        {"wildcards", "%_%\\_*?"},
        {"nul", std::string("a\0b\0", 4)},
        {"invalid", "\xff\xfe\x80"},
        {"lone lead byte", "ab\xa4"},
        {"bad trail byte", "\xa4\x0a\xa4\x7f"},
        {"long invalid", std::string(60, '\xff')},
        {"long big5", "a" + repeat("\xa4\x40", 40)},
        {"long sql", repeat("' or 1=1; drop table PT_MASTER; -- ", 3)},
    };
    return all;
}

/// What a field of `width` bytes keeps of `bytes`: cut at the last whole character.
inline std::string fitted(const std::string& bytes, int width)
{
    return std::string(data::TextCodec::big5().fit(bytes, static_cast<std::size_t>(width)));
}

inline data::Value raw(const std::string& bytes)
{
    return data::Value::fromBytes(bytes);
}

/// The database file read byte for byte, on a connection of its own.
class RawDb {
public:
    explicit RawDb(const std::string& database)
        : att_(fb::Attachment::connect(embeddedParams(database)))
    {
    }
    std::vector<std::vector<data::Value>> rows(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        fb::Transaction tra(att_);
        std::vector<std::vector<data::Value>> out = test::rows(att_, tra, sql, params);
        tra.commit();
        return out;
    }
    /// The text of the first column of the only row, or nothing (no row, null).
    std::optional<std::string> text(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        auto r = rows(sql, params);
        if (r.size() != 1 || !r[0][0].isText())
            return std::nullopt;
        return std::string(r[0][0].bytes());
    }
    std::int64_t count(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        return rows(sql, params).at(0).at(0).toInt();
    }
    void exec(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        fb::Transaction tra(att_);
        fb::Statement(att_, tra, sql).execute(tra, params);
        tra.commit();
    }
    /// Every table of the suite is there and answers.
    void expectTablesIntact()
    {
        for (const char* table :
             {"PT_MASTER", "PT_SUB", "STOCK_ITEM", "PRODUCT", "STORE_QTY", "EMPLOYEE", "PROD_ITEM", "SYS_FORMDATA"})
            EXPECT_NO_THROW(count(std::string("select count(*) from ") + table)) << table;
        EXPECT_EQ(count("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'PT_MASTER_AD_LINES'"), 1);
    }

private:
    fb::Attachment att_;
};

} // namespace varnok::test
