// cdstool: reads and writes client dataset files (the permission table Power.dat, the count
// terminal's temppdt.dat) for an administrator, without the platform.
//
//   cdstool dump FILE [--codepage N]
//   cdstool convert IN OUT --to binary|xml|csv [--codepage N]
//
// IN is a client dataset file in either form, or CSV when its name ends in .csv. The code page
// is that of the file side: the text of a packet is shown or exported decoded from it (by
// default the one its LCID names, else 950), and CSV text goes into a new packet encoded in it
// (950 by default). CSV is UTF-8 with a header line of field names.

#include "tools/cdstool/csv.h"
#include "tools/cdstool/table.h"

#include "data/cds/fileio.h"
#include "data/cds/io.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>

namespace {

using namespace varnok;

constexpr const char* kUsage =
    "usage: cdstool dump FILE [--codepage N]\n"
    "       cdstool convert IN OUT --to binary|xml|csv [--codepage N]\n"
    "IN may be a client dataset file (binary or XML) or, when its name ends in .csv, a CSV table\n"
    "(UTF-8, a header line of field names); a CSV table converts --to binary or xml only.\n";

// What --help adds to the usage.
constexpr const char* kDetails =
    "\n"
    "--codepage N is the Windows code page of the text in the dataset file. Without it, the text\n"
    "of a file is read in the code page its LCID names (950 for LCID 1028, Chinese (Taiwan)),\n"
    "else in 950 (Big5); a CSV table goes into a new file as 950, marked with LCID 1028.\n";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Options {
    std::vector<std::string> positional;
    std::optional<int> codePage;
    std::string to;
};

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--codepage" || a == "--to") {
            if (i + 1 >= argc)
                throw UsageError(a + " needs a value");
            const std::string v = argv[++i];
            if (a == "--to") {
                o.to = v;
                continue;
            }
            int cp = 0;
            std::size_t used = 0;
            try {
                cp = std::stoi(v, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != v.size() || cp <= 0 || cp > 65535)
                throw UsageError("--codepage takes a Windows code page number, such as 950");
            o.codePage = cp;
        } else if (a.starts_with("--")) {
            throw UsageError("unknown option " + a);
        } else {
            o.positional.push_back(a);
        }
    }
    return o;
}

bool endsWithCsv(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".csv";
}

int dump(const Options& o)
{
    if (o.positional.size() != 1 || !o.to.empty())
        throw UsageError("dump takes one file");
    const std::string& path = o.positional[0];
    const std::string bytes = cds::readWholeFile(path, cds::kMaxPacketFileBytes);
    const cds::Packet packet = cds::readPacket(bytes, path);
    const data::TextCodec codec(o.codePage.value_or(cds::textCodePage(packet)));
    const bool xml = cds::detectForm(bytes) == cds::PacketForm::Xml;
    std::cout << path << ": " << (xml ? "XML" : "binary") << " client dataset, "
              << cdstool::describePacket(packet, codec);
    return 0;
}

int convert(const Options& o)
{
    if (o.positional.size() != 2)
        throw UsageError("convert takes an input and an output file");
    if (o.to != "binary" && o.to != "xml" && o.to != "csv")
        throw UsageError("convert needs --to binary, --to xml or --to csv");
    const std::string& in = o.positional[0];
    const std::string& out = o.positional[1];

    cds::Packet packet;
    std::optional<data::TextCodec> codec;
    if (endsWithCsv(in)) {
        if (o.to == "csv")
            throw UsageError("a CSV table converts to binary or xml");
        codec.emplace(o.codePage.value_or(950));
        packet = cdstool::csvToPacket(cds::readWholeFile(in, cds::kMaxPacketFileBytes), in, *codec);
    } else {
        packet = cds::readPacketFile(in);
        codec.emplace(o.codePage.value_or(cds::textCodePage(packet)));
    }
    if (o.to == "binary")
        cds::writeBinaryFile(packet, out);
    else if (o.to == "xml")
        cds::writeXmlFile(packet, out);
    else
        cds::writeFileAtomically(out, cdstool::packetToCsv(packet, *codec));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        if (argc < 2)
            throw UsageError("no command");
        const std::string command = argv[1];
        if (command == "--help" || command == "-h" || command == "help") {
            std::cout << kUsage << kDetails;
            return 0;
        }
        const Options o = parse(argc, argv);
        if (command == "dump")
            return dump(o);
        if (command == "convert")
            return convert(o);
        throw UsageError("unknown command " + command);
    } catch (const UsageError& e) {
        std::cerr << "cdstool: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "cdstool: " << e.what() << "\n";
        return 1;
    }
}
