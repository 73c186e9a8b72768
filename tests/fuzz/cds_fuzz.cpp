// Any bytes: the reader either reads a packet or throws FormatError. A packet it reads
// converts cell by cell, and whatever our writers make of it reads back and writes again to
// the very same bytes.

#include "data/cds/convert.h"
#include "data/cds/io.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace varnok;

[[noreturn]] void finding(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.c_str());
    std::abort();
}

void touchCells(const std::vector<cds::Row>& rows, const data::TextCodec& codec, int depth)
{
    for (const cds::Row& row : rows)
        for (const cds::Cell& cell : row) {
            (void)cds::cellToText(cell, codec);
            (void)cds::toValue(cell, codec);
            if (cell.kind() == cds::Cell::Kind::Table && depth < 20)
                touchCells(cell.table(), codec, depth + 1);
        }
}

void roundTrip(const cds::Packet& packet, std::string (*write)(const cds::Packet&), const char* form)
{
    std::string first;
    try {
        first = write(packet);
    } catch (const cds::FormatError&) {
        return; // a value that does not fit its field; the message says which
    }
    cds::Packet again;
    try {
        again = cds::readPacket(first, "written");
    } catch (const cds::FormatError& e) {
        finding(form, std::string("our own output does not read back: ") + e.what());
    }
    std::string second;
    try {
        second = write(again);
    } catch (const cds::FormatError& e) {
        finding(form, std::string("what we read back from our output does not write: ") + e.what());
    }
    if (second != first)
        finding(form, "writing what we read back from our output gives other bytes");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    cds::Packet packet;
    try {
        packet = cds::readPacket(bytes, "input");
    } catch (const cds::FormatError&) {
        return 0;
    }
    const data::TextCodec codec(cds::textCodePage(packet));
    touchCells(packet.rows, codec, 0);
    for (const cds::Field& f : packet.fields)
        (void)cds::toFieldDef(f, codec);
    roundTrip(packet, &cds::writeBinary, "binary");
    roundTrip(packet, &cds::writeXml, "xml");
    return 0;
}
