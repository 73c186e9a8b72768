#pragma once

#include "data/firebird/fb.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/drills/privateserver.h"
#include "tests/drills/searchdialog.h"
#include "tests/forms/count/countfixture.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace varnok::test {

/// A count window's host folder on a database of a private server.
struct DrillHost {
    PrivateServer server;
    std::string database = server.createDatabase("drill");
    std::unique_ptr<CountHost> host;

    DrillHost()
    {
        // The windows take the password from the environment, as a workstation would.
        setenv("ISC_PASSWORD", server.password().c_str(), 1);
        host = std::make_unique<CountHost>(database, hostkit::PermissionRow{"FormVarnok"}, server.user());
    }
    ~DrillHost()
    {
        host.reset();
        unsetenv("ISC_PASSWORD");
    }

    /// Rows of `sql` on a connection of its own, made for this one question: connections made
    /// before a kill are gone with the server.
    std::vector<std::vector<data::Value>> rows(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        fb::Attachment att = fb::Attachment::connect(server.params(database));
        fb::Transaction tra(att);
        std::vector<std::vector<data::Value>> out = test::rows(att, tra, sql, params);
        tra.commit();
        return out;
    }
    std::int64_t count(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        return rows(sql, params).at(0).at(0).toInt();
    }
    void exec(const std::string& sql, std::initializer_list<data::Value> params = {})
    {
        fb::Attachment att = fb::Attachment::connect(server.params(database));
        fb::Transaction tra(att);
        fb::Statement(att, tra, sql).execute(tra, params);
        tra.commit();
    }
};

/// Lines appended to the window's current document, products "<prefix>00001"...
inline void appendLines(forms::TFormVarnok& f, int n, const QString& prefix)
{
    f.CDS_PTSUB.disableControls();
    for (int i = 1; i <= n; ++i) {
        f.CDS_PTSUB.append();
        f.CDS_PTSUB.fieldByName("PROD_ID").setAsString(prefix + QString::asprintf("%05d", i));
    }
    f.CDS_PTSUB.post();
    f.CDS_PTSUB.enableControls();
}

} // namespace varnok::test
