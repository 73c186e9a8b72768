// The inputs the fuzzer once failed on stay fixed.

#include "tests/fuzz/cds_oracle.h"

#include "sourceroot.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

namespace varnok::cds {
namespace {

TEST(CdsFuzzRegressions, EachOldFindingPassesTheOracle)
{
    const std::filesystem::path folder = test::sourceRoot() / "tests" / "fuzz" / "regressions";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++count;
        EXPECT_EQ(fuzz::check(test::readFile(entry.path())), "") << entry.path().filename();
    }
    EXPECT_GT(count, 0);
}

} // namespace
} // namespace varnok::cds
