#pragma once

#include "bench/support.h"

#include <string>
#include <vector>

namespace varnok::bench {

/// Where the documents of the concurrent posts are stored: a file of the embedded engine, or a
/// server's database ("host/port:/path") reached with `user` and ISC_PASSWORD.
struct PostTarget {
    std::string database;
    std::string user;
};

/// Seconds each of `workstations` count windows, each in a process of its own, takes over the
/// post (F8) of its new document, generated from every product of `target`, all posting at one
/// moment. The processes share this one's environment, so embedded engines share its lock
/// folder.
std::vector<double> measurePosts(const PostTarget& target, int workstations, const TempFolder& work);

struct Row;

/// The rows of two workstations posting `lines` lines each at the same moment, the slower of the
/// two against one alone, over `runs` runs: on one embedded file copied from `templ` (its engines
/// share our lock folder, and write one table's pages one at a time: aim 2.2) and, when
/// scripts/bench started a server (VARNOK_FB_SERVER...), on one server database (aim 1.5), its
/// copies named `serverPrefix`-... in the server's folder. The runs are summed up by their
/// medians, or by the least of them.
std::vector<Row> twoPostsRows(const TempFolder& work, const std::string& templ, int lines, int runs, bool medians,
                              const std::string& serverPrefix);

/// A workstation of measurePosts: `varnok-bench --post-worker DATABASE USER FOLDER INDEX`.
int postWorker(int argc, char** argv);

} // namespace varnok::bench
