#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::base {

/// A whole file read, or why it could not be. The callers name the file in their own errors.
struct FileRead {
    enum class Failure {
        None,
        Missing,    ///< no such file (or a folder on the way is missing)
        CannotOpen, ///< there, but not to be opened: rights, a folder, a device
        CannotRead, ///< opened, but reading failed or it is larger than allowed
    };
    Failure failure = Failure::None;
    std::string why; ///< the reason, for a message
    std::string bytes;
};

/// Reads the whole regular file at `path`; one larger than `maxBytes` is refused unread. Never
/// blocks on a named pipe in place of the file.
FileRead readFile(const std::string& path, std::size_t maxBytes);

/// What a write does with an existing file that we may not write or that nobody may write.
enum class ReadOnlyFile {
    Replace, ///< replaced through the folder: files a program keeps for the users of a folder
    Refuse,  ///< refused with "Permission denied", as writing into it would be: a person's settings
};

/// Writes through a temporary file in the same folder and renames it over `path`, so a crash
/// leaves the old file or the new one, never half of one. An existing file keeps its
/// permissions (and its owner, where we may); a symbolic link is followed, not replaced.
/// Returns why it failed, or nothing when the file is written.
std::optional<std::string> replaceFile(const std::string& path, std::string_view bytes,
                                       ReadOnlyFile readOnly = ReadOnlyFile::Replace);

} // namespace varnok::base
