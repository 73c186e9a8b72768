// The owners of the API's interfaces: each reference is given back exactly once, and an object
// with a server side is ended on the server when its owner lets it go.
#include "data/firebird/fb.h"
#include "data/firebird/session_p.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

namespace varnok::fb::detail {
namespace {

using namespace Firebird;

// Counts the references given back; the API's own base class supplies the vtable.
class Counted : public IReferenceCountedImpl<Counted, CheckStatusWrapper> {
public:
    void addRef() { ++refs; }
    int release()
    {
        ++released;
        return --refs;
    }
    int refs = 1;
    int released = 0;
};

TEST(Ref, GivesBackEachReferenceItHoldsOnce)
{
    Counted c;
    {
        Ref<Counted> adopted(&c);
        Ref<Counted> second = Ref<Counted>::share(&c);
        EXPECT_EQ(c.refs, 2);
        Ref<Counted> moved(std::move(adopted));
        EXPECT_FALSE(adopted);
        second = std::move(moved); // lets go of the reference `second` held
        EXPECT_EQ(c.refs, 1);
    }
    EXPECT_EQ(c.refs, 0);
    EXPECT_EQ(c.released, 2);
}

TEST(Ref, ACallThatConsumesTheReferenceLeavesNothingToRelease)
{
    Counted c;
    Ref<Counted> r(&c);
    r.finish([](Counted* p) { p->release(); }); // as commit, close and free do
    EXPECT_FALSE(r);
    r.reset();
    EXPECT_EQ(c.released, 1);
}

class RefOnADatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        att = Attachment::connect(test::embeddedParams(test::freshDatabase("owners")));
        att.executeImmediate("CREATE TABLE T (ID INTEGER)");
    }

    TransactionRef startWithRow()
    {
        Status st;
        IAttachment* a = att.session()->attachment();
        TransactionRef tra(a->startTransaction(&st, 0, nullptr));
        const std::string sql = "INSERT INTO T (ID) VALUES (1)";
        a->execute(&st, tra.get(), static_cast<unsigned>(sql.size()), sql.c_str(), 3, nullptr, nullptr, nullptr,
                   nullptr);
        return tra;
    }

    std::size_t rowsInT() { return test::rows(att, "SELECT ID FROM T").size(); }

    Attachment att;
};

TEST_F(RefOnADatabase, ATransactionItStillHoldsIsRolledBack)
{
    startWithRow().reset();
    EXPECT_EQ(rowsInT(), 0u);
}

TEST_F(RefOnADatabase, AFinishThatThrowsLeavesTheObjectToItsOwner)
{
    {
        TransactionRef tra = startWithRow();
        EXPECT_THROW(tra.finish([](ITransaction*) { throw DatabaseError("refused"); }), DatabaseError);
        EXPECT_TRUE(tra); // still held, so rolled back when it goes
    }
    EXPECT_EQ(rowsInT(), 0u);

    TransactionRef tra = startWithRow();
    Status st;
    tra.finish([&](ITransaction* t) { t->commit(&st); });
    EXPECT_FALSE(tra);
    EXPECT_EQ(rowsInT(), 1u);
}

} // namespace
} // namespace varnok::fb::detail
