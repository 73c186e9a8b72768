#pragma once

#include "documents/count/countdocuments.h"
#include "settings/namedconnection.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/data/sql/sqlfixture.h"
#include "tests/support/qtgtest.h"

namespace varnok::test {

/// The count documents on a database of their own, without a window; statements sent as
/// another workstation sends them.
struct Documents {
    std::string path;
    ConnectionsFile file;
    documents::CountDocuments docs;
    explicit Documents(const char* name)
        : path(freshDatabase(name))
        , file(path)
    {
    }
    void exec(const char* sql, std::vector<data::Value> params = {})
    {
        data::Connection other(QStringLiteral("Other"));
        other.open(settings::namedConnection("Tolmar"));
        data::SqlQuery q(other, "Q");
        q.setSql(QString::fromUtf8(sql), std::move(params));
        q.execSql();
    }
};

} // namespace varnok::test
