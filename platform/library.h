#pragma once

#include <string>

namespace varnok::platform {

/// A shared library loaded for a while and freed with the object.
class Library {
public:
    /// Loads `fileName` from `folder` when it is there, else through the system's search.
    /// Returns an unloaded object when neither works; error() says why.
    static Library load(const std::string& folder, const std::string& fileName);

    Library() = default;
    Library(Library&& other) noexcept;
    Library& operator=(Library&& other) noexcept;
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    const std::string& error() const { return error_; }
    /// The address of an export, or null.
    void* symbol(const char* name) const;
    void free();

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace varnok::platform
