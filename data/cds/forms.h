#pragma once

// The two forms of a packet, behind io.h; not part of the library's interface.

#include "data/cds/packet.h"

#include <string>
#include <string_view>

namespace varnok::cds::detail {

Packet readBinary(std::string_view bytes, const std::string& name);
Packet readXml(std::string_view bytes, const std::string& name);
std::string writeBinary(const Packet& packet, const std::string& name);
std::string writeXml(const Packet& packet, const std::string& name);

/// What is wrong with a field's type for its form, or nothing.
std::string typeProblem(FieldType type, std::uint16_t size, bool varying);

} // namespace varnok::cds::detail
