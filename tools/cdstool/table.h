#pragma once

#include "data/cds/packet.h"
#include "data/textcodec.h"

#include <string>

namespace varnok::cdstool {

/// The fields, then the rows as a table aligned for a terminal (double-width characters take
/// two columns), in UTF-8.
std::string describePacket(const cds::Packet& packet, const data::TextCodec& fileCodec);

} // namespace varnok::cdstool
