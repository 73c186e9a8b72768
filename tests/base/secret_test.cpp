// Wiping: every byte a text held is zero afterwards, also those past a shorter content.
#include "base/secret.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace varnok::base {
namespace {

TEST(Wipe, ClearsEveryByteTheTextHeld)
{
    for (const std::size_t length : {std::size_t{5}, std::size_t{15}, std::size_t{200}}) {
        std::string text(length, 'p');
        text.resize(length / 2); // the rest still lies in the buffer
        const char* bytes = text.data();
        const std::size_t held = text.capacity();
        wipe(text);
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(text.data(), bytes) << "the buffer stays where it was, so the bytes below are its own";
        EXPECT_EQ(std::count(bytes, bytes + held, 'p'), 0) << length;
    }
}

TEST(Wipe, AGuardWipesHoweverTheScopeIsLeft)
{
    std::string secret(40, 's');
    const char* bytes = secret.data();
    try {
        const WipeOnExit guard(secret);
        throw std::runtime_error("refused");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(std::count(bytes, bytes + 40, 's'), 0);
}

} // namespace
} // namespace varnok::base
