#pragma once

#include "data/cds/packet.h"
#include "data/textcodec.h"

#include <string>
#include <string_view>

namespace varnok::cdstool {

/// Comma-separated UTF-8 text: a header line of field names, then one line per row. Values
/// are quoted when they hold a comma, a quote or a line break; nulls are empty.
std::string packetToCsv(const cds::Packet& packet, const data::TextCodec& fileCodec);

/// The reverse. A column whose values are all whole numbers (no leading zeros, which would be
/// lost) becomes an integer field, any other a text field as wide as its longest value in the
/// code page; empty values are nulls. std::runtime_error naming `name` and the line when the
/// text is not such a table.
cds::Packet csvToPacket(std::string_view text, const std::string& name, const data::TextCodec& fileCodec);

} // namespace varnok::cdstool
