#include "data/firebird/attachment.h"
#include "data/firebird/writeturn.h"
#include "tests/data/firebird/support/fbtest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

using namespace varnok;
using namespace std::chrono_literals;

namespace {

struct TwoNames {
    std::string path = test::freshDatabase("turn");
    std::string link = path + ".link";
    TwoNames() { std::filesystem::create_symlink(path, link); }
    ~TwoNames() { std::filesystem::remove(link); }
};

} // namespace

// A second process (here a second open of the turn's file) waits while the first holds the turn,
// whatever name it knows the file by, is told it waits, and takes the turn once it is given back.
TEST(WriteTurn, OneAtATimeWhicheverNameTheFileGoesBy)
{
    TwoNames db;
    fb::Attachment a = fb::Attachment::connect(test::embeddedParams(db.path));
    fb::Attachment b = fb::Attachment::connect(test::embeddedParams(db.link));
    auto first = std::make_unique<fb::WriteTurn>(a);
    ASSERT_TRUE(first->held());
    std::atomic<int> told{0};
    std::atomic<bool> taken{false};
    std::thread second([&] {
        fb::WriteTurn turn(b, [&] { ++told; });
        taken = turn.held();
    });
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(taken);
    first.reset();
    second.join();
    EXPECT_TRUE(taken);
    EXPECT_GE(told, 2);
}

// A holder that does not give the turn back (it may be waiting for a row of ours) is waited for
// only so long; without a lock folder there is no turn at all.
TEST(WriteTurn, NoEndlessWaitAndNoTurnWithoutALockFolder)
{
    TwoNames db;
    fb::Attachment a = fb::Attachment::connect(test::embeddedParams(db.path));
    {
        fb::WriteTurn held(a);
        ASSERT_TRUE(held.held());
        const auto start = std::chrono::steady_clock::now();
        fb::WriteTurn impatient(a, {}, 200ms);
        EXPECT_FALSE(impatient.held());
        EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    }
    const std::string locks = std::getenv("FIREBIRD_LOCK");
    unsetenv("FIREBIRD_LOCK");
    fb::WriteTurn none(a);
    setenv("FIREBIRD_LOCK", locks.c_str(), 1);
    EXPECT_FALSE(none.held());
    EXPECT_TRUE(fb::WriteTurn(a).held());
}
