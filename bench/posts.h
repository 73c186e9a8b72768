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

/// A workstation of measurePosts: `varnok-bench --post-worker DATABASE USER FOLDER INDEX`.
int postWorker(int argc, char** argv);

} // namespace varnok::bench
