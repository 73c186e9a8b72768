#pragma once

// Private to varnok_fb: the loaded client library and the status wrapper every call goes through.

#include <firebird/Interface.h>

#include <cstdint>
#include <mutex>
#include <string>

namespace varnok::fb::detail {

struct Client {
    Firebird::IMaster* master = nullptr;
    Firebird::IUtil* util = nullptr;
    Firebird::IProvider* dispatcher = nullptr;
    void (*sqlState)(char*, const intptr_t*) = nullptr;
};

/// Guards the Firebird variables of the environment, which the engine reads at its start.
std::mutex& environmentMutex();

/// The client library, loaded (and the per-user Firebird root prepared) on first use.
/// Throws DatabaseError when the library cannot be loaded.
const Client& client();

/// Turns a status with errors into a DatabaseError.
[[noreturn]] void throwStatus(Firebird::IStatus* status);
/// An error of our own layer, with no status vector.
[[noreturn]] void throwError(const std::string& message);

/// Status wrapper that throws DatabaseError as soon as a call reports an error, the way the
/// API's own ThrowStatusWrapper throws FbException. Each wrapper owns its IStatus.
class Status : public Firebird::BaseStatusWrapper<Status> {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    static void checkException(Status* s)
    {
        if (s->dirty && (s->getState() & Firebird::IStatus::STATE_ERRORS))
            throwStatus(s->status);
    }
};

/// Status wrapper for calls whose failure is only looked at (clean-up paths).
class QuietStatus : public Firebird::CheckStatusWrapper {
public:
    QuietStatus();
    ~QuietStatus();
    QuietStatus(const QuietStatus&) = delete;
    QuietStatus& operator=(const QuietStatus&) = delete;
    bool failed() const { return (getState() & Firebird::IStatus::STATE_ERRORS) != 0; }
};

} // namespace varnok::fb::detail
