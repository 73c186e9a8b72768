// The suite's tables hold the records as the count documents define them.
#include "data/firebird/fb.h"
#include "documents/core/records.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <ibase.h>

using namespace varnok;

// Creates a fresh embedded database and compares the columns of four tables with the Record
// definitions the documents code works from. Names, order, types, byte widths and required fields
// must agree, so a change to a definition or to the schema has to be made on both sides.
TEST(SuiteSchema, RecordsHaveTheKindsAndWidthsTheWindowsDefine)
{
    fb::Attachment att = fb::Attachment::connect(test::embeddedParams(test::freshDatabase("widths")));
    fb::Transaction tra(att);
    for (const documents::Record* r : {&documents::kMasterRecord, &documents::kLineRecord,
                                       &documents::kEmployeeRecord, &documents::kSubclassRecord}) {
        SCOPED_TRACE(r->table);
        // SELECT * gives the columns in table order, so position i in the record must be column i
        // of the table. Only the column descriptions are read.
        fb::Statement s(att, tra, std::string("SELECT * FROM ") + r->table);
        // The count is asserted before the loop, which indexes both lists with the same i.
        ASSERT_EQ(s.columns().size(), r->columns.size());
        for (std::size_t i = 0; i < r->columns.size(); ++i) {
            const fb::Column& c = s.columns()[i];
            const documents::Column& defined = r->columns[i];
            EXPECT_EQ(c.name, defined.name);
            if (defined.kind == data::FieldKind::Float) {
                EXPECT_EQ(c.sqlType, static_cast<unsigned>(SQL_DOUBLE)) << c.name;
            } else {
                EXPECT_EQ(c.sqlType, static_cast<unsigned>(SQL_VARYING)) << c.name;
                EXPECT_EQ(c.length, static_cast<unsigned>(defined.width)) << c.name;
                EXPECT_EQ(c.charSet, 0u) << c.name; // NONE: the bytes as sent
            }
            // A required field is a column the server keeps filled too.
            if (defined.required) {
                // The check runs one way: a column that is NOT NULL without being marked required
                // passes.
                EXPECT_FALSE(c.nullable) << c.name;
            }
        }
    }
}
