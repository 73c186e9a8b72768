#pragma once

namespace varnok::bench {

/// Seconds for `inserts` single inserts, each posted and the grid told of it, into a shown
/// grid of `lines` lines, in front of the middle line.
double measureGridInserts(int lines, int inserts);

} // namespace varnok::bench
