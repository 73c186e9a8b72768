#include "bench/posts.h"

#include "bench/databases.h"
#include "bench/measures.h"
#include "bench/window.h"

#include "forms/count/formvarnok.h"
#include "schema/schema.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <time.h>

namespace varnok::bench {
namespace {

namespace fs = std::filesystem;

std::int64_t wallNanoseconds()
{
    // Calendar time, because the parent and its workers compare the value across processes: 2 s
    // and 5 ns give 2000000005.
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Written whole under another name first: the reader never sees half of it.
void writeAtomically(const fs::path& path, const std::string& text)
{
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::trunc);
        out << text;
        if (!out.flush())
            throw std::runtime_error("cannot write " + part.string());
    }
    // The inner block has closed the stream by now, so the complete text appears under the final
    // name in one step.
    fs::rename(part, path);
}

std::string readWhole(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::path readyFile(const fs::path& folder, int i) { return folder / ("ready-" + std::to_string(i)); }
fs::path resultFile(const fs::path& folder, int i) { return folder / ("result-" + std::to_string(i)); }
fs::path goFile(const fs::path& folder) { return folder / "go"; }

} // namespace

std::vector<double> measurePosts(const PostTarget& target, int workstations, const TempFolder& work)
{
    static int round = 0;
    // A new number per call keeps a round from seeing the ready, go or result files of an earlier
    // one.
    const fs::path folder = work.path() / ("posts-" + std::to_string(++round));
    fs::create_directory(folder);
    std::vector<int> children;
    for (int i = 0; i < workstations; ++i)
        children.push_back(startSelf({"--post-worker", target.database, target.user, folder.string(), std::to_string(i)},
                                     "a workstation"));
    auto reap = [&] {
        bool allWell = true;
        for (int child : children)
            allWell = endedWell(child) && allWell;
        children.clear();
        return allWell;
    };
    // Every window open with its lines before any posts.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    for (int i = 0; i < workstations; ++i)
        while (!fs::exists(readyFile(folder, i))) {
            // A result this early means the worker failed before it was ready, so waiting longer
            // is pointless.
            if (fs::exists(resultFile(folder, i)) || std::chrono::steady_clock::now() > giveUp) {
                // Zero releases the workers already waiting for the go file; without it they would
                // poll on and reap could not finish.
                writeAtomically(goFile(folder), "0");
                reap();
                throw std::runtime_error("a workstation did not get ready: " + readWhole(resultFile(folder, i)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    // The start lies 100 ms ahead, leaving workers that poll every millisecond time to read it and
    // begin together.
    writeAtomically(goFile(folder), std::to_string(wallNanoseconds() + 100000000));
    const bool allWell = reap();
    std::vector<double> seconds;
    for (int i = 0; i < workstations; ++i) {
        const std::string result = readWhole(resultFile(folder, i));
        if (!allWell || result.rfind("ok ", 0) != 0)
            throw std::runtime_error("workstation " + std::to_string(i + 1) + " did not post: " + result);
        // Skips the three characters of "ok ", so "ok 0.250000" yields 0.25.
        seconds.push_back(std::stod(result.substr(3)));
    }
    fs::remove_all(folder);
    return seconds;
}

int postWorker(int argc, char** argv)
{
    if (argc != 6)
        throw std::runtime_error("usage: varnok-bench --post-worker DATABASE USER FOLDER INDEX");
    const std::string database = argv[2], user = argv[3];
    const fs::path folder = argv[4];
    const int index = std::atoi(argv[5]);
    try {
        QApplication app(argc, argv);
        RecordingMessages boxes;
        Host host(database, user);
        auto f = host.open();
        // A new document of every product, as "條件確定" makes it for kind "盤點機".
        f->CDS_PTMaster.insert();
        f->CDS_PTMaster.fieldByName(QStringLiteral("PT_KIND")).setAsString(QStringLiteral("3"));
        settle();
        f->bsSkinButton1->click();
        settle();
        boxes.expectNone("line generation");
        const int lines = f->CDS_PTSUB.recordCount();
        check(lines > 0, "the window generated no lines");
        // The parent waits only for this file to exist; the count inside is not read.
        writeAtomically(readyFile(folder, index), std::to_string(lines));

        while (!fs::exists(goFile(folder)))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::int64_t at = std::stoll(readWhole(goFile(folder)));
        if (at == 0)
            return 1;
        while (wallNanoseconds() < at)
            std::this_thread::sleep_for(std::chrono::microseconds(200));

        Stopwatch w;
        f->dbSBtnSave->click();
        settle();
        // Taken before the checks below, so their cost stays out of the figure.
        const double t = w.seconds();
        boxes.expectNone("the post");
        check(f->CDS_PTMaster.state() == data::DataSetState::Browse, "the document is still being edited");
        check(f->CDS_PTSUB.changeCount() == 0, "lines were left unsent");
        writeAtomically(resultFile(folder, index), "ok " + std::to_string(t));
        f.reset();
        settle();
        return 0;
    } catch (const std::exception& e) {
        // The parent takes a text without the leading "ok " as a failure and puts it in its
        // exception.
        writeAtomically(resultFile(folder, index), e.what());
        return 1;
    }
}

std::vector<Row> twoPostsRows(const TempFolder& work, const std::string& templ, int lines, int runs, bool medians,
                              const std::string& serverPrefix)
{
    std::vector<Row> rows;
    auto pair = [&](const std::string& where, double aim, const char* aimText,
                    const std::function<PostTarget(const std::string&)>& place) {
        progress("posts: " + grouped(lines) + " lines each, " + where + ", " + std::to_string(runs) + " runs");
        std::vector<double> alone, both;
        for (int run = 0; run < runs; ++run) {
            alone.push_back(measurePosts(place("alone-" + std::to_string(run)), 1, work).at(0));
            const std::vector<double> t = measurePosts(place("both-" + std::to_string(run)), 2, work);
            both.push_back(*std::max_element(t.begin(), t.end()));
        }
        const auto sum = [&](const std::vector<double>& v) { return medians ? median(v) : best(v); };
        rows.push_back(ratioRow("two workstations post " + grouped(lines) + " lines each at once, " + where +
                                    ": the slower / one alone" + (medians ? " (medians)" : ""),
                                "both", sum(both), "alone", sum(alone), aim, aimText, runs));
    };
    pair("one embedded file", 2.2, "<= 2.20", [&](const std::string& name) {
        const std::string file = work.file("posts-" + name + ".fdb");
        copyDatabase(templ, file);
        return PostTarget{file, {}};
    });
    const char* server = std::getenv("VARNOK_FB_SERVER");
    const char* serverDir = std::getenv("VARNOK_FB_SERVER_DIR");
    const char* password = std::getenv("VARNOK_FB_SERVER_PASSWORD");
    if (!server || !serverDir || !password) {
        progress("posts: no server (VARNOK_FB_SERVER unset; scripts/bench starts one): its row is left out");
        return rows;
    }
    // The windows take the password from the environment, as a workstation does.
    setenv("ISC_PASSWORD", password, 1);
    const std::string user = std::getenv("VARNOK_FB_SERVER_USER") ? std::getenv("VARNOK_FB_SERVER_USER") : "";
    const std::string granted = work.file("posts-server.fdb");
    copyDatabase(templ, granted);
    {
        fb::ConnectParams owner;
        owner.database = granted;
        fb::Attachment a = fb::Attachment::connect(owner);
        schema::grantModuleRights(a, user);
        a.detach();
    }
    std::vector<std::string> copies;
    pair("one server database", 1.5, "<= 1.50", [&](const std::string& name) {
        copies.push_back(std::string(serverDir) + "/" + serverPrefix + "-" + name + ".fdb");
        copyDatabase(granted, copies.back());
        return PostTarget{std::string(server) + ":" + copies.back(), user};
    });
    unsetenv("ISC_PASSWORD");
    for (const std::string& c : copies)
        fs::remove(c);
    return rows;
}

} // namespace varnok::bench
