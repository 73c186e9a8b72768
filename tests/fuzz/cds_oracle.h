#pragma once

// What must hold for any bytes given to the client dataset reader: it reads a packet or throws
// FormatError; a packet it reads converts cell by cell; and whatever our writers make of it
// reads back and writes again to the very same bytes. Shared by the fuzz target and by the
// test that replays the inputs the fuzzer once failed on.

#include "data/cds/convert.h"
#include "data/cds/io.h"

#include <string>
#include <string_view>

namespace varnok::cds::fuzz {

namespace oracle_detail {

inline void touchCells(const std::vector<Row>& rows, const data::TextCodec& codec, int depth)
{
    for (const Row& row : rows)
        for (const Cell& cell : row) {
            (void)cellToText(cell, codec);
            (void)toValue(cell, codec);
            if (cell.kind() == Cell::Kind::Table && depth < 20)
                touchCells(cell.table(), codec, depth + 1);
        }
}

inline std::string roundTrip(const Packet& packet, std::string (*write)(const Packet&), const std::string& form)
{
    std::string first;
    try {
        first = write(packet);
    } catch (const FormatError&) {
        return {}; // a value that does not fit its field; the message says which
    }
    Packet again;
    try {
        again = readPacket(first, "written");
    } catch (const FormatError& e) {
        return form + ": our own output does not read back: " + e.what();
    }
    std::string second;
    try {
        second = write(again);
    } catch (const FormatError& e) {
        return form + ": what we read back from our output does not write: " + e.what();
    }
    if (second != first)
        return form + ": writing what we read back from our output gives other bytes";
    return {};
}

} // namespace oracle_detail

/// Empty when all is well, else what went wrong. Crashes, leaks and undefined behaviour are
/// the sanitizers' to report.
inline std::string check(std::string_view bytes)
{
    Packet packet;
    try {
        packet = readPacket(bytes, "input");
    } catch (const FormatError&) {
        return {};
    }
    const data::TextCodec codec(textCodePage(packet));
    oracle_detail::touchCells(packet.rows, codec, 0);
    for (const Field& f : packet.fields)
        (void)toFieldDef(f, codec);
    std::string problem = oracle_detail::roundTrip(packet, &writeBinary, "binary");
    if (problem.empty())
        problem = oracle_detail::roundTrip(packet, &writeXml, "xml");
    return problem;
}

} // namespace varnok::cds::fuzz
