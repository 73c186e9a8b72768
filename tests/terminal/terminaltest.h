#pragma once

// What the driver tests share: upload files in both encodings and the records file read back.

#include "data/cds/io.h"
#include "data/textcodec.h"

#include <QString>

#include <filesystem>
#include <string>
#include <vector>

namespace varnok::test {

inline std::string big5(const char* utf8)
{
    return data::toBig5(QString::fromUtf8(utf8));
}

/// The records of temppdt.dat as UTF-8 text, one row per record, cells in field order; a
/// null cell reads as "<null>".
inline std::vector<std::vector<std::string>> recordRows(const cds::Packet& p)
{
    std::vector<std::vector<std::string>> rows;
    for (const cds::Row& r : p.rows) {
        std::vector<std::string> row;
        for (const cds::Cell& c : r)
            row.push_back(c.isNull() ? "<null>" : data::fromBig5(c.bytes()).toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}

inline std::vector<std::string> fieldNames(const cds::Packet& p)
{
    std::vector<std::string> names;
    for (const cds::Field& f : p.fields)
        names.push_back(data::fromBig5(f.name).toStdString());
    return names;
}

} // namespace varnok::test
