// The named connection's entry, read from the connections file.
#include "settings/namedconnection.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace varnok::settings {
namespace {

TEST(NamedConnection, PasswordOnlyFromAFileNobodyElseCanRead)
{
    test::TempDir dir;
    auto path = dir / "c.ini";
    test::writeFile(path, "[Tolmar]\nDatabase=/x.fdb\nUser_Name=clerk\nPassword=s3cret\n");
    setenv("VARNOK_CONNECTIONS", path.c_str(), 1);
    namespace fs = std::filesystem;
    // Mode 0600: with the owner as the sole reader, the password is taken from the file.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(readNamedConnection("Tolmar").params.password, "s3cret");
    // The content is the same, but group and others may now read it. The password comes back empty
    // while the user name is still read, so the entry as a whole is not refused.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    data::NamedConnection c = readNamedConnection("Tolmar");
    EXPECT_EQ(c.params.password, "");
    EXPECT_EQ(c.params.user, "clerk");
    unsetenv("VARNOK_CONNECTIONS");
}

} // namespace
} // namespace varnok::settings
