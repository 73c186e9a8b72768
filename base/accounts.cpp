/*
 * Answers from the process's own credentials, trying the effective group before the supplementary
 * list.
 */
#include "base/accounts.h"

#include <unistd.h>

#include <vector>

namespace varnok::base {

bool processInGroup(gid_t gid)
{
    if (getegid() == gid)
        return true;
    const int n = getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    // A failed call gives -1, so the loop is skipped and the answer is false.
    const int got = getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    return false;
}

} // namespace varnok::base
