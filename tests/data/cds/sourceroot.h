#pragma once

#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace varnok::test {

/// The repository's root: from the environment when ctest gives it, else as built.
inline std::filesystem::path sourceRoot()
{
    if (std::getenv("VARNOK_SOURCE_DIR"))
        return sourceDir();
    return VARNOK_SOURCE_ROOT;
}

/// The real client dataset files beside the repository. They are someone else's data, not ours
/// to ship, so a clone of the project alone does not have them.
inline std::filesystem::path cdsSamples() { return (sourceRoot() / ".." / "shared" / "cds-samples").lexically_normal(); }

} // namespace varnok::test

/// Skips the running test, naming the folder, where the real sample files are not there.
#define VARNOK_NEED_CDS_SAMPLES()                                                                  \
    do {                                                                                           \
        if (!std::filesystem::is_directory(::varnok::test::cdsSamples()))                          \
            GTEST_SKIP() << ::varnok::test::cdsSamples().string()                                  \
                         << " is not there: the tests of the real client dataset files run where " \
                            "that folder lies beside the repository";                              \
    } while (false)
