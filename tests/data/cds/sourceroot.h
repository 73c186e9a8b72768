#pragma once

#include "tests/support/tempdir.h"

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

/// The real client dataset files beside the repository.
inline std::filesystem::path cdsSamples() { return sourceRoot() / ".." / "shared" / "cds-samples"; }

} // namespace varnok::test
