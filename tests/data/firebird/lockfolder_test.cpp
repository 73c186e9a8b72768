// The lock folder of an embedded database file: every process that opens the file, of every
// account of its group, shares the one beside it, and a process that cannot is refused. The
// programs here start without FIREBIRD_LOCK, as a clerk's do.
#include "data/firebird/lockfolder.h"
#include "tests/data/firebird/support/fbtest.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <set>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace varnok {
namespace {

using test::ChildProcess;

// What a clerk's program finds: no lock folder set on purpose, the private root of its account.
const std::vector<std::string> kDerived{"FIREBIRD_LOCK=", "VARNOK_DERIVED_FIREBIRD_LOCK=", "FIREBIRD="};

struct Outcome {
    int exitCode;
    std::string output;
};

Outcome runProbe(const std::vector<std::string>& args)
{
    ChildProcess p(VARNOK_FBPROBE, args, kDerived, true);
    std::string out = p.readAll();
    return {p.wait(), std::move(out)};
}

std::string folderOf(const std::string& db) { return fb::lockFolderOf(db); }

// Every entry of the folder a plain file that the group may read and write.
void expectSharedByTheGroup(const std::string& folder, gid_t group)
{
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02770u) << std::oct << (st.st_mode & 07777);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        names.insert(name.substr(0, name.find('_', 3)));
        ASSERT_EQ(lstat(e.path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        EXPECT_EQ(st.st_gid, group) << name;
        EXPECT_EQ(st.st_mode & 0660, 0660u) << name << " " << std::oct << (st.st_mode & 07777);
    }
    EXPECT_TRUE(names.count("fb_init")) << folder;
}

// Two programs, one by another name of the file, post at once: one folder beside the file, the
// turns of both in it, and every document they stored is there.
TEST(LockFolder, EveryProcessOfAFileSharesTheOneBesideItWhateverNameItUses)
{
    const std::string db = test::freshDatabase("beside");
    const std::string other = (fs::path(db).parent_path() / "by-another-name.fdb").string();
    fs::create_symlink(db, other);
    EXPECT_EQ(folderOf(other), db + ".lock");

    ChildProcess first(VARNOK_FBPROBE, {"post", db, "A", "40", "5"}, kDerived);
    ChildProcess second(VARNOK_FBPROBE, {"post", other, "B", "40", "5"}, kDerived);
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    first.writeLine("go");
    second.writeLine("go");
    EXPECT_EQ(first.readLine(), "posted 40, turns 40");
    EXPECT_EQ(second.readLine(), "posted 40, turns 40");
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);

    const Outcome count = runProbe({"count", db});
    EXPECT_EQ(count.output, "documents 80 lines 400\n");
    EXPECT_FALSE(fs::exists(other + ".lock"));
    struct stat file {};
    ASSERT_EQ(stat(db.c_str(), &file), 0);
    expectSharedByTheGroup(db + ".lock", file.st_gid);
    bool turn = false;
    for (const auto& e : fs::directory_iterator(db + ".lock"))
        turn = turn || e.path().filename().string().starts_with("varnok-turn-");
    EXPECT_TRUE(turn);
}

// What a program refuses to open a file with, and says so; whatever lay where the folder goes
// stays as it was.
TEST(LockFolder, AProgramThatCannotUseTheFilesFolderRefusesTheFile)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& db, const fs::path& elsewhere)> prepare;
        const char* says;
        std::vector<std::string> args; // empty: connect to the file
    };
    const Case cases[] = {
        {"a link where the folder goes",
         [](const std::string& db, const fs::path& elsewhere) { fs::create_directory_symlink(elsewhere, db + ".lock"); },
         "is not a folder of its own (a link or a file lies there)", {}},
        {"a file where the folder goes",
         [](const std::string& db, const fs::path&) { test::writeFile(db + ".lock", "x"); },
         "is not a folder of its own (a link or a file lies there)", {}},
        {"a pipe in the folder",
         [](const std::string& db, const fs::path&) {
             fs::create_directory(db + ".lock");
             ASSERT_EQ(mkfifo((db + ".lock/fb_init").c_str(), 0660), 0);
         },
         "holds fb_init, which is not a plain file", {}},
        {"a link in the folder",
         [](const std::string& db, const fs::path& elsewhere) {
             fs::create_directory(db + ".lock");
             fs::create_symlink(elsewhere / "fb_init", db + ".lock/fb_init");
         },
         "holds fb_init, which is not a plain file", {}},
        {"a file of two names",
         [](const std::string& db, const fs::path& elsewhere) { fs::create_hard_link(db, elsewhere / "copy.fdb"); },
         "has 2 names (hard links)", {}},
        {"no such file", [](const std::string&, const fs::path&) {}, "does not exist", {"connect", "/tmp/varnok-none/x.fdb"}},
        {"a second file in one program", [](const std::string&, const fs::path&) {}, "already uses the lock folder", {"two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = test::freshDatabase("refused");
        test::TempDir elsewhere("varnok-elsewhere");
        c.prepare(db, elsewhere.path());
        std::vector<std::string> args = c.args;
        if (args.empty())
            args = {"connect", db};
        else if (args[0] == "two")
            args = {"two", db, test::freshDatabase("second")};
        const Outcome r = runProbe(args);
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_TRUE(fs::is_empty(elsewhere.path()) || fs::exists(elsewhere / "copy.fdb")) << "the engine wrote elsewhere";
    }
}

// Accounts of the system made for one test and removed after it.
class Accounts {
public:
    Accounts()
    {
        const std::string stem = "vnk" + std::to_string(getpid());
        group = stem + "g";
        clerks = {stem + "a", stem + "b"};
        outsider = stem + "c";
        ok_ = run("groupadd --system " + group);
        for (const std::string& clerk : clerks)
            ok_ = ok_ && run("useradd --system --no-create-home --shell /usr/sbin/nologin --gid " + group + " " + clerk);
        ok_ = ok_ && run("useradd --system --no-create-home --shell /usr/sbin/nologin --gid nogroup " + outsider);
    }
    ~Accounts()
    {
        for (const std::string& user : {clerks[0], clerks[1], outsider}) {
            if (const passwd* p = getpwnam(user.c_str())) {
                std::error_code ec;
                fs::remove_all("/tmp/varnok-firebird-" + std::to_string(p->pw_uid), ec);
            }
            run("userdel " + user + " 2>/dev/null");
        }
        run("groupdel " + group + " 2>/dev/null");
    }
    Accounts(const Accounts&) = delete;
    Accounts& operator=(const Accounts&) = delete;

    bool ok() const { return ok_; }
    gid_t gid() const { return getgrnam(group.c_str())->gr_gid; }
    uid_t uid(const std::string& user) const { return getpwnam(user.c_str())->pw_uid; }

    /// A program of `user` with the groups a login of it has, or, `loggedInBefore` it joined
    /// its group, with none but nogroup.
    Outcome as(const std::string& user, const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = kDerived, bool loggedInBefore = false) const
    {
        ChildProcess p("/usr/bin/setpriv", command(user, program, args, loggedInBefore), env, true);
        std::string out = p.readAll(120000);
        return {p.wait(), std::move(out)};
    }
    std::vector<std::string> command(const std::string& user, const std::string& program,
                                     const std::vector<std::string>& args, bool loggedInBefore = false) const
    {
        std::vector<std::string> all{"--reuid=" + user};
        if (loggedInBefore) {
            all.insert(all.end(), {"--regid=nogroup", "--clear-groups"});
        } else {
            const passwd* p = getpwnam(user.c_str());
            all.insert(all.end(), {"--regid=" + std::to_string(p ? p->pw_gid : 65534), "--init-groups"});
        }
        all.push_back("--");
        all.push_back(program);
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }

    std::string group;
    std::vector<std::string> clerks;
    std::string outsider;

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
    bool ok_ = false;
};

// The folder of a store's workstation: the administrator's, with the database in data/, which
// the clerks' group writes and others may pass through.
struct Station {
    test::TempDir dir{"varnok-accounts"};
    std::string data = (dir / "data").string();
    std::string db = data + "/store.fdb";
    explicit Station(gid_t group)
    {
        fs::permissions(dir.path(), fs::perms(0755));
        fs::create_directory(data);
        EXPECT_EQ(chown(data.c_str(), 0, group), 0);
        EXPECT_EQ(chmod(data.c_str(), 02771), 0);
    }
};

// Two clerks of the group post at once while a third program of the first holds the documents
// open, as the results window does, and saves a count into each line afterwards: with one lock
// folder every committed document and line is there and the file validates clean. Root's own
// programs give the engine's files back to the group; an account outside it is refused.
TEST(LockFolder, TwoAccountsOfTheGroupPostIntoOneFileAtOnceAndLoseNothing)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make the accounts of a clerks' group (as CI runs it)";
    Accounts accounts;
    ASSERT_TRUE(accounts.ok()) << "groupadd/useradd failed";
    const std::string& a = accounts.clerks[0];
    const std::string& b = accounts.clerks[1];
    Station station(accounts.gid());

    Outcome made = accounts.as(a, VARNOK_DB_TOOL, {"create", station.db, "--demo"});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    expectSharedByTheGroup(station.db + ".lock", accounts.gid());
    Outcome before = accounts.as(b, VARNOK_FBPROBE, {"count", station.db});
    ASSERT_EQ(before.exitCode, 0) << before.output;
    long documents = 0, lines = 0;
    ASSERT_EQ(std::sscanf(before.output.c_str(), "documents %ld lines %ld", &documents, &lines), 2) << before.output;

    ChildProcess watcher("/usr/bin/setpriv", accounts.command(a, VARNOK_FBPROBE, {"watch", station.db}), kDerived);
    ASSERT_EQ(watcher.readLine(), "ready");
    ChildProcess first("/usr/bin/setpriv", accounts.command(a, VARNOK_FBPROBE, {"post", station.db, "A", "300", "2"}),
                       kDerived);
    ChildProcess second("/usr/bin/setpriv", accounts.command(b, VARNOK_FBPROBE, {"post", station.db, "B", "300", "2"}),
                        kDerived);
    ASSERT_EQ(first.readLine(), "ready");
    ASSERT_EQ(second.readLine(), "ready");
    first.writeLine("go");
    second.writeLine("go");
    EXPECT_EQ(first.readLine(60000), "posted 300, turns 300");
    EXPECT_EQ(second.readLine(60000), "posted 300, turns 300");
    watcher.writeLine("go");
    EXPECT_EQ(watcher.readLine(60000), "saved " + std::to_string(lines));
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    EXPECT_EQ(watcher.wait(), 0);

    // Root's own program, as an administrator's: the engine gives what it opens to the account
    // firebird, and the program gives it back.
    Outcome root = runProbe({"count", station.db});
    EXPECT_EQ(root.output, "documents " + std::to_string(documents + 601) + " lines " + std::to_string(lines + 1201) +
                               "\n");
    expectSharedByTheGroup(station.db + ".lock", accounts.gid());
    Outcome after = accounts.as(b, VARNOK_FBPROBE, {"count", station.db});
    EXPECT_EQ(after.output, root.output);

    const std::vector<std::string> tools{
        "FIREBIRD_LOCK=" + station.db + ".lock",
        "FIREBIRD=/tmp/varnok-firebird-" + std::to_string(accounts.uid(a)) + "/root", "ISC_USER=SYSDBA"};
    Outcome validation = accounts.as(a, "/usr/bin/gfix", {"-v", "-full", station.db}, tools);
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_EQ(validation.output, "");

    const std::string notMember = "is not a member of the group " + accounts.group + " that the database file";
    Outcome outsider = accounts.as(accounts.outsider, VARNOK_FBPROBE, {"connect", station.db});
    EXPECT_EQ(outsider.exitCode, 3);
    EXPECT_NE(outsider.output.find(notMember), std::string::npos) << outsider.output;
    Outcome notYet = accounts.as(b, VARNOK_FBPROBE, {"connect", station.db}, kDerived, true);
    EXPECT_EQ(notYet.exitCode, 3);
    EXPECT_NE(notYet.output.find("logs in again"), std::string::npos) << notYet.output;
}

// A lock folder that the clerks of the group cannot trust or share is refused, with what the
// administrator does about it.
TEST(LockFolder, AFolderPlantedOrGivenAwayIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make the accounts of a clerks' group (as CI runs it)";
    Accounts accounts;
    ASSERT_TRUE(accounts.ok()) << "groupadd/useradd failed";
    const std::string& a = accounts.clerks[0];
    Station station(accounts.gid());
    Outcome made = accounts.as(a, VARNOK_DB_TOOL, {"create", station.db});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string folder = station.db + ".lock";
    const passwd* engine = getpwnam("firebird");
    ASSERT_TRUE(engine);
    const uid_t firebirdUid = engine->pw_uid;
    const gid_t firebirdGid = engine->pw_gid;
    const group* others = getgrnam("nogroup");
    ASSERT_TRUE(others);
    const gid_t nogroup = others->gr_gid;

    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool givenAway; // an fb_init of the account firebird in it
        std::string says;
    };
    const Case cases[] = {
        {"made by an account outside the group", accounts.uid(accounts.outsider), accounts.gid(), 02770, false,
         "was made by " + accounts.outsider + ", an account outside the group " + accounts.group},
        {"of another group", 0, nogroup, 02770, false,
         "belongs to the group nogroup and not to the group " + accounts.group},
        {"not setgid", 0, accounts.gid(), 0770, false, "it needs mode 2770, it has 0770"},
        {"open to everyone", 0, accounts.gid(), 02777, false, "it needs mode 2770, it has 2777"},
        {"a lock file given to firebird", 0, accounts.gid(), 02770, true,
         "/fb_init is not for the group " + accounts.group + " to use (its owner is firebird, its group firebird"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chown(folder.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
        if (c.givenAway) {
            test::writeFile(folder + "/fb_init", "");
            ASSERT_EQ(chown((folder + "/fb_init").c_str(), firebirdUid, firebirdGid), 0);
            ASSERT_EQ(chmod((folder + "/fb_init").c_str(), 0660), 0);
        }
        Outcome r = accounts.as(a, VARNOK_FBPROBE, {"connect", station.db});
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        struct stat st {};
        ASSERT_EQ(lstat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.owner);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    // Made again by the first clerk who opens the file.
    fs::remove_all(folder);
    Outcome again = accounts.as(a, VARNOK_FBPROBE, {"connect", station.db});
    EXPECT_EQ(again.output, "connected\n");
    expectSharedByTheGroup(folder, accounts.gid());
}

} // namespace
} // namespace varnok
