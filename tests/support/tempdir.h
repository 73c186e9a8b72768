#pragma once

#include <filesystem>
#include <string>

namespace varnok::test {

/// A fresh folder under the system's temporary folder, removed with everything in it when the
/// object goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix = "varnok");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// The folder with a trailing separator, the form the host folder takes.
    std::string withSeparator() const { return path_.string() + "/"; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

/// Writes `bytes` to `path`, replacing the file.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
/// The whole file, or an empty text when it cannot be read.
std::string readFile(const std::filesystem::path& path);

/// The repository's root folder (the tests read shared fixtures beside it).
std::filesystem::path sourceDir();

} // namespace varnok::test
