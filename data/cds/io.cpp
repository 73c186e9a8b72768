/*
 * Judges from the first bytes whether a packet is binary or XML and passes it to the reader for
 * that form. Writing goes the other way, and the caller picks the form. The file variants add only
 * the disk step around the same in-memory readers and writers, and they use the path as the name
 * in error messages.
 */
#include "data/cds/io.h"

#include "data/cds/fileio.h"
#include "data/cds/forms.h"

namespace varnok::cds {
namespace {

// Stands in for a path in the error messages of packets written to memory.
constexpr std::string_view kPacketName = "packet";

std::string_view afterBomAndSpace(std::string_view bytes) noexcept
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    while (!bytes.empty() && (bytes[0] == ' ' || bytes[0] == '\t' || bytes[0] == '\r' || bytes[0] == '\n'))
        bytes.remove_prefix(1);
    return bytes;
}

} // namespace

std::optional<PacketForm> detectForm(std::string_view bytes) noexcept
{
    if (bytes.size() >= 4) {
        const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        // The first byte is the lowest: 96 19 E0 BD gives 0xBDE01996. Byte 3 is widened first so
        // that its top bit is not shifted into an int's sign.
        const std::uint32_t magic = b(0) | b(1) << 8 | b(2) << 16 | std::uint32_t{b(3)} << 24;
        if (magic == 0xBDE01996 || magic == 0x0000ABCD)
            return PacketForm::Binary;
    }
    if (afterBomAndSpace(bytes).starts_with("<"))
        return PacketForm::Xml;
    return std::nullopt;
}

Packet readPacket(std::string_view bytes, const std::string& nameForErrors)
{
    if (bytes.empty())
        throw FormatError(nameForErrors + " is not a client dataset file: it is empty");
    // Neither mark would pass detectForm anyway; testing first gives a more telling message.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF"))
        throw FormatError(nameForErrors + " is not a client dataset file: it is UTF-16 text");
    const std::optional<PacketForm> form = detectForm(bytes);
    if (!form)
        throw FormatError(nameForErrors + " is not a client dataset file");
    return *form == PacketForm::Binary ? detail::readBinary(bytes, nameForErrors)
                                       : detail::readXml(bytes, nameForErrors);
}

Packet readPacketFile(const std::string& path)
{
    return readPacket(readWholeFile(path, kMaxPacketFileBytes), path);
}

std::string writeBinary(const Packet& packet)
{
    return detail::writeBinary(packet, std::string(kPacketName));
}

std::string writeXml(const Packet& packet)
{
    return detail::writeXml(packet, std::string(kPacketName));
}

void writeBinaryFile(const Packet& packet, const std::string& path)
{
    // The packet is converted in full before the file is touched, so a value that does not fit
    // leaves the disk alone.
    writeFileAtomically(path, detail::writeBinary(packet, path));
}

void writeXmlFile(const Packet& packet, const std::string& path)
{
    writeFileAtomically(path, detail::writeXml(packet, path));
}

} // namespace varnok::cds
