// Linked into the test programs of the windows (varnok_gtest ... CLERK): their tests run in the
// clerk's language, with the translations the windows, the report program and the terminal
// driver install, and read the texts a clerk reads.
#include "platform/translations.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class ClerkLanguage : public testing::Environment {
public:
    void SetUp() override
    {
        translations_.emplace();
        ASSERT_TRUE(translations_->qtInstalled()) << "Qt's Traditional Chinese translations are missing";
    }
    void TearDown() override { translations_.reset(); }

private:
    std::optional<varnok::platform::Translations> translations_;
};

[[maybe_unused]] const testing::Environment* const registered = testing::AddGlobalTestEnvironment(new ClerkLanguage);

} // namespace
