// Writes seed packets the real samples lack (every field type, nested tables, Big5 text) into
// the folder given, for the fuzzer to start from.

#include "data/cds/datetime.h"
#include "data/cds/io.h"
#include "data/textcodec.h"

#include <cstdio>
#include <fstream>

namespace {

using namespace varnok;
using namespace varnok::cds;

// Builds one packet with 18 fields and two rows. Cells match fields by position, so a field added
// to the list needs a cell at the same place in the first row.
Packet everyType()
{
    // Variants without a factory call of their own here start from the nearest one and then have
    // their type, size or varying flag changed.
    Field count = Field::integer("COUNT", 8);
    count.type = FieldType::Unsigned;
    Field extended = Field::real("EXT");
    extended.size = 10;
    Field single = Field::real("SINGLE");
    single.type = FieldType::Single;
    single.size = 4;
    Field fixedText = Field::text("FIXED", 6);
    fixedText.varying = false;
    fixedText.size = 6;
    Packet p;
    p.lcid = 1028;
    p.fields = {Field::text("PROD_ID", 20), Field::integer("SMALL", 1), Field::integer("QTY", 2), count,
                Field::real("PRICE"), extended, single, Field::boolean("OK"), Field::bcd("AMOUNT", 16, 2),
                Field::date("DAY"), Field::time("AT"), Field::timestamp("STAMP"), Field::sqlTimestamp("SQL"),
                Field::wideText("WIDE", 20), Field::blob("PIC"), Field::memo("NOTE"), fixedText,
                Field::nested("LINES", {Field::text("LOT", 8), Field::integer("N")})};
    p.fields[0].attributes = attr::kRequired;
    p.fields[1].subtype = "Autoinc";
    p.properties = {Property::ofList("DEFAULT_ORDER", {1}), Property::ofInteger("AUTOINCVALUE", 3)};
    // The result is optional and is dereferenced unchecked, which holds because 2024 is a leap
    // year and has a 29 February.
    const std::int32_t day = *dayNumberFromCivil(2024, 2, 29);
    SqlTimestamp sql{2024, 2, 29, 13, 14, 15, 500, 0, 0};
    // The values sit at awkward spots: Big5 characters whose second byte is a backslash, 1 << 40
    // beyond 32 bits, bytes with a leading zero (hence the explicit length 3), and text with
    // markup and a line break that XML must escape. The day is widened to 64 bits before it is
    // multiplied into milliseconds.
    p.rows.push_back({Cell::text(data::toBig5(u"許功蓋")), Cell::integer(-1), Cell::integer(300),
                      Cell::unsignedInteger(1ULL << 40), Cell::real(12.5), Cell::real(-0.25), Cell::real(3.5),
                      Cell::boolean(true), Cell::decimal("-1234.56"), Cell::date(day), Cell::time(45296789),
                      Cell::timestamp(double(std::int64_t{day} * kMsPerDay + 1000)), Cell::sqlTimestamp(sql),
                      Cell::wideText(u"中文"), Cell::bytes(std::string("\x00\x01\xFF", 3)),
                      Cell::text("a<b>&\"c\"\r\n"), Cell::text("AB"),
                      Cell::table({{Cell::text("L1"), Cell::integer(2)}, {Cell(), Cell()}})});
    // A second row of default cells, one per field, covers the case where nothing is set.
    p.rows.push_back(Row(p.fields.size()));
    return p;
}

// The folder must already exist, since ofstream creates files but not directories.
void save(const std::string& folder, const char* name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

// Saves the same packet in both forms, so the fuzzer starts with a binary and an XML input.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cds_seeds FOLDER\n");
        return 2;
    }
    const Packet p = everyType();
    save(argv[1], "seed-everytype.cds", writeBinary(p));
    save(argv[1], "seed-everytype.xml", writeXml(p));
    return 0;
}
