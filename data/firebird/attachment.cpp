#include "data/firebird/attachment.h"

#include "data/firebird/error.h"
#include "data/firebird/lockfolder_p.h"
#include "data/firebird/session_p.h"

#include "base/secret.h"

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <signal.h>
#include <vector>

namespace varnok::fb {

using namespace Firebird;
using detail::Status;

bool isServerDatabase(std::string_view database)
{
    // Firebird's rule without the Windows drive letters: a path starts with '/' or '.'; a name
    // with a colon after something else names a host ("host:/path", "host/port:/path").
    if (database.empty() || database.front() == '/' || database.front() == '.')
        return false;
    return database.find(':') != std::string_view::npos;
}

namespace detail {

IAttachment* Session::attachment() const
{
    if (!att)
        throwError("The connection to " + database + " is closed");
    return att.get();
}

void Session::track(const std::shared_ptr<TransactionState>& t)
{
    std::erase_if(transactions, [](const auto& w) { return w.expired(); });
    transactions.push_back(t);
}

void Session::rollbackAll() noexcept
{
    for (auto& w : transactions) {
        if (auto t = w.lock())
            t->tra.reset();
    }
    transactions.clear();
}

void Session::detach(bool quiet)
{
    if (!att)
        return;
    rollbackAll();
    // The client side goes in any case; the server drops the attachment with the socket.
    QuietStatus st;
    att.end(st);
    if (embedded)
        tidyLockFolder();
    if (st.failed() && !quiet)
        throwStatus(&st);
}

} // namespace detail

namespace {

// The embedded engine, when it starts, takes SIGINT and SIGTERM for a shutdown of its own, so a
// program using it would no longer end on Ctrl+C or when its session ends it. The signals that
// end a program keep the handling the program gave them.
class KeepEndingSignals {
public:
    KeepEndingSignals()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], nullptr, &saved_[i]);
    }
    ~KeepEndingSignals()
    {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            sigaction(kSignals[i], &saved_[i], nullptr);
    }
    KeepEndingSignals(const KeepEndingSignals&) = delete;
    KeepEndingSignals& operator=(const KeepEndingSignals&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction saved_[std::size(kSignals)] = {};
};

// The connection's parameter block, laid out here rather than by the API's builder: it holds
// the password, and this buffer is wiped before it is freed. It never grows past the room
// reserved at the start, so no copy of it is left behind by a reallocation.
class Dpb {
public:
    Dpb()
    {
        bytes_.reserve(kRoom);
        bytes_.push_back(isc_dpb_version1);
    }
    ~Dpb() { base::wipe(bytes_.data(), bytes_.size()); }
    Dpb(const Dpb&) = delete;
    Dpb& operator=(const Dpb&) = delete;

    void addString(unsigned char tag, std::string_view value)
    {
        if (value.size() > 255)
            detail::throwError("A connection setting is longer than 255 bytes");
        put(tag, static_cast<unsigned char>(value.size()), value.data());
    }
    void addInt(unsigned char tag, int value)
    {
        const auto v = static_cast<std::uint32_t>(value);
        const char le[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff),
                            static_cast<char>((v >> 16) & 0xff), static_cast<char>((v >> 24) & 0xff)};
        put(tag, 4, le);
    }
    unsigned length() const { return static_cast<unsigned>(bytes_.size()); }
    const unsigned char* data() const { return bytes_.data(); }

private:
    static constexpr std::size_t kRoom = 4096;
    void put(unsigned char tag, unsigned char length, const char* value)
    {
        if (bytes_.size() + 2 + length > kRoom)
            detail::throwError("The connection settings do not fit their parameter block");
        bytes_.push_back(tag);
        bytes_.push_back(length);
        bytes_.insert(bytes_.end(), value, value + length);
    }
    std::vector<unsigned char> bytes_;
};

std::shared_ptr<detail::Session> open(const ConnectParams& params, bool createIt, int pageSize, bool forcedWrites)
{
    if (params.database.empty())
        detail::throwError("No database is named");
    const bool embedded = !isServerDatabase(params.database);
    // The engine takes its lock folder from the environment once, at the first attachment.
    detail::useLockFolderFor(params.database, embedded, createIt);
    const detail::Client& c = detail::client();
    auto session = std::make_shared<detail::Session>();
    session->database = params.database;
    session->dialect = static_cast<unsigned>(params.dialect);
    session->embedded = embedded;

    Dpb dpb;
    std::string user = params.user;
    if (user.empty()) {
        if (const char* env = std::getenv("ISC_USER"); env && *env)
            user = env;
        else if (session->embedded)
            user = "SYSDBA";
    }
    if (!user.empty())
        dpb.addString(isc_dpb_user_name, user);
    const char* env = std::getenv("ISC_PASSWORD");
    const std::string_view password = !params.password.empty() ? std::string_view(params.password)
                                      : env                     ? std::string_view(env)
                                                                : std::string_view();
    if (!password.empty())
        dpb.addString(isc_dpb_password, password);
    if (!params.role.empty())
        dpb.addString(isc_dpb_sql_role_name, params.role);
    dpb.addInt(isc_dpb_sql_dialect, params.dialect);
    dpb.addString(isc_dpb_lc_ctype, "NONE");
    // One provider per kind of name: a missing file then reports the engine's error instead of
    // a second attempt through a local server.
    dpb.addString(isc_dpb_config, session->embedded ? "Providers = Engine12" : "Providers = Remote");
    if (!session->embedded && params.connectTimeoutSeconds > 0)
        dpb.addInt(isc_dpb_connect_timeout, params.connectTimeoutSeconds);
    if (createIt) {
        dpb.addInt(isc_dpb_page_size, pageSize);
        dpb.addString(isc_dpb_set_db_charset, "NONE");
        dpb.addInt(isc_dpb_force_write, forcedWrites ? 1 : 0);
    }
    Status st;
    const KeepEndingSignals keep;
    // Run as root, the engine gives the lock files it opens to the account firebird, whom the
    // file's group cannot follow: they are given back at once, whether the attachment was made.
    struct Tidy {
        bool embedded;
        ~Tidy()
        {
            if (embedded)
                detail::tidyLockFolder();
        }
    } tidy{embedded};
    session->att = detail::AttachmentRef(
        createIt ? c.dispatcher->createDatabase(&st, params.database.c_str(), dpb.length(), dpb.data())
                 : c.dispatcher->attachDatabase(&st, params.database.c_str(), dpb.length(), dpb.data()));
    return session;
}

} // namespace

Attachment::Attachment(std::shared_ptr<detail::Session> session)
    : session_(std::move(session))
{
}

Attachment Attachment::connect(const ConnectParams& params) { return Attachment(open(params, false, 0, true)); }

Attachment Attachment::create(const ConnectParams& params, int pageSize, bool forcedWrites)
{
    return Attachment(open(params, true, pageSize, forcedWrites));
}

Attachment::Attachment(Attachment&&) noexcept = default;

Attachment& Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        if (session_)
            session_->detach(true);
        session_ = std::move(other.session_);
    }
    return *this;
}

Attachment::~Attachment()
{
    if (session_)
        session_->detach(true);
}

bool Attachment::connected() const { return session_ && session_->att; }

const std::string& Attachment::database() const
{
    static const std::string none;
    return session_ ? session_->database : none;
}

bool Attachment::embedded() const { return session_ && session_->embedded; }

unsigned Attachment::dialect() const { return session_ ? session_->dialect : 3; }

void Attachment::detach()
{
    if (session_)
        session_->detach(false);
}

void Attachment::dropDatabase()
{
    if (!session_)
        detail::throwError("The connection is closed");
    session_->attachment();
    session_->rollbackAll();
    Status st;
    session_->att.finish([&](IAttachment* a) { a->dropDatabase(&st); });
}

void Attachment::executeImmediate(std::string_view sql)
{
    if (!session_)
        detail::throwError("The connection is closed");
    IAttachment* a = session_->attachment();
    Status st;
    detail::TransactionRef tra(a->startTransaction(&st, 0, nullptr));
    a->execute(&st, tra.get(), static_cast<unsigned>(sql.size()), sql.data(), session_->dialect, nullptr, nullptr,
               nullptr, nullptr);
    tra.finish([&](ITransaction* t) { t->commit(&st); });
}

} // namespace varnok::fb
