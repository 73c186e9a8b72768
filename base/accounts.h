#pragma once

#include <sys/types.h>

namespace varnok::base {

/// Whether this process acts with the rights of the group `gid`: its effective group or one of
/// its supplementary groups (as the system grants a group's rights on a file; root's overriding
/// rights are not counted).
bool processInGroup(gid_t gid);

} // namespace varnok::base
