/*
 * Wraps a dlopen() handle with a single owner: load() tries the given folder first and then the
 * system search, moving hands the handle on, and destruction closes it.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace varnok::platform {

Library Library::load(const std::string& folder, const std::string& fileName)
{
    Library lib;
    // Joined as they are, so `folder` must end with its separator.
    std::string local = folder + fileName;
    struct stat st {};
    if (stat(local.c_str(), &st) == 0) {
        lib.handle_ = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib.handle_)
            return lib;
        lib.error_ = dlerror();
    }
    // A bare name: the system's search (LD_LIBRARY_PATH, the cache, the default folders).
    lib.handle_ = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    // The error from the folder's own copy is kept, as it tells more than a failed search. It also
    // remains after the search succeeds, so loaded() decides the outcome, not error().
    if (!lib.handle_ && lib.error_.empty())
        lib.error_ = dlerror();
    return lib;
}

Library::Library(Library&& other) noexcept
    : handle_(other.handle_)
    , error_(std::move(other.error_))
{
    // Without this both objects would close the same handle.
    other.handle_ = nullptr;
}

Library& Library::operator=(Library&& other) noexcept
{
    if (this != &other) {
        free();
        handle_ = other.handle_;
        error_ = std::move(other.error_);
        other.handle_ = nullptr;
    }
    return *this;
}

Library::~Library()
{
    free();
}

void* Library::symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

// Addresses obtained from symbol() must not be used after this. Calling it again does nothing.
void Library::free()
{
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

} // namespace varnok::platform
