#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::settings {

/// A settings file could not be read or written; the message names the file.
class ProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A Windows INI file, read and written by the Windows profile rules:
/// - "[section]" lines open sections, "key=value" lines follow; lines starting with ';' are
///   comments; CRLF and LF both end lines;
/// - section and key names match without regard to ASCII letter case; the first section and
///   the first key of a name count;
/// - a value loses the blanks around it and one pair of surrounding double or single quotes;
///   its bytes are returned as they are (Big5 in our files), never decoded;
/// - a missing file, section or key reads as the default.
/// The file is read anew at each call, so a change on disk is seen at once. A write creates or
/// replaces one key and keeps every other line byte for byte; it goes through a temporary file
/// in the same folder and a rename, and keeps the file's permissions. A file we may not write,
/// or that nobody may, is not replaced: the write fails.
class ProfileFile {
public:
    explicit ProfileFile(std::string path);

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}) const;
    /// A decimal number with an optional sign; anything else (or out of range) is the default.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;

    /// ProfileError naming the file when it cannot be written, or when a name or value would
    /// change the file's lines (a line break, a '=' or ']' in a name).
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);

    /// Section names in file order, each once.
    std::vector<std::string> sections() const;
    /// Key names of the section in file order, each once.
    std::vector<std::string> keys(std::string_view section) const;

    const std::string& path() const { return path_; }

    /// Settings files larger than this are refused.
    static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

private:
    std::string load(bool& exists) const;

    std::string path_;
};

} // namespace varnok::settings
