#pragma once

#include "data/cds/errors.h"
#include "data/cds/packet.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::cds {

enum class PacketForm { Binary, Xml };

/// Which form the bytes are in, judged by their content (never the file name), or nothing
/// when they are neither.
std::optional<PacketForm> detectForm(std::string_view bytes) noexcept;

/// Reads a packet in either form. FormatError, naming `nameForErrors`, when the bytes are not
/// a packet or are broken; nothing in the bytes can make it crash, loop or allocate beyond a
/// small multiple of their size.
Packet readPacket(std::string_view bytes, const std::string& nameForErrors);

/// Files larger than this are refused rather than read.
inline constexpr std::size_t kMaxPacketFileBytes = std::size_t{256} << 20;

/// Fields (columns, counting those inside nested fields) a packet holds at most.
inline constexpr std::size_t kMaxPacketFields = 65535;

/// FileError when the file cannot be read, FormatError when it is not a packet.
Packet readPacketFile(const std::string& path);

/// Our own files are written as the platform writes its demo tables: status 0 rows, no change
/// log, version 1 unless a field needs 2. FormatError when a value does not fit its field (a
/// text longer than its WIDTH, a number out of range, a cell of the wrong kind).
std::string writeBinary(const Packet& packet);
/// The ANSI flavour: code page bytes as they are, nulls as absent attributes.
std::string writeXml(const Packet& packet);

/// Written whole through a temporary file; FileError or FormatError naming the file.
void writeBinaryFile(const Packet& packet, const std::string& path);
void writeXmlFile(const Packet& packet, const std::string& path);

} // namespace varnok::cds
