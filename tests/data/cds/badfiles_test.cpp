// Broken files give a FormatError that names the file and says what is wrong; none of them
// crashes, hangs or makes the reader allocate without bound (the tests run under ASan).

#include "data/cds/io.h"
#include "sourceroot.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace varnok::cds {
namespace {

std::filesystem::path samples() { return test::cdsSamples(); }

// Hands back the FormatError's text, or a sentence that does not start with the file name, so a
// packet read without complaint fails the callers' prefix check. Any other exception type escapes
// and fails the test.
std::string message(std::string_view bytes, const std::string& name)
{
    try {
        readPacket(bytes, name);
    } catch (const FormatError& e) {
        return e.what();
    }
    return "(read without error)";
}

// A valid packet of ours: two text fields and two rows, to break in places.
std::string good()
{
    Packet p;
    // The seven letters of PROD_ID matter: with descriptors starting at 24, a length byte and
    // seven characters put the type word at 32. A first name of another length would shift the
    // offsets badFiles() patches.
    p.fields = {Field::text("PROD_ID", 20), Field::text("PUT_ID", 10)};
    p.rows = {{Cell::text("A001"), Cell::text("S1")}, {Cell::text("A002"), Cell::text("S2")}};
    return writeBinary(p);
}

// Overwrites in place, so the length and the later offsets stay as they were as long as the patch
// ends inside the bytes. A patch with a zero byte in it must come as a std::string of explicit
// length, since a view made from a plain literal stops at the first zero.
std::string patched(std::string bytes, std::size_t at, std::string_view with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

// Fields nested inside one another: the 24-byte header of good(), one descriptor N per level, the
// leaf L in the innermost, then the closing two-byte counts. levels + 1 is squeezed into one char,
// so the argument has to stay small.
std::string deepNesting(int levels)
{
    // The column count at offset 12 includes the nested fields: 20 levels and the leaf make 21,
    // written as the bytes 15 00.
    std::string b = patched(good().substr(0, 24), 12, std::string{char(levels + 1), 0});
    b[14] = b[15] = b[16] = b[17] = 0; // no rows
    for (int i = 0; i < levels; ++i)
        b += std::string("\x01N\x01\x00\x0E\x05\x00\x00\x00\x00", 10);
    b += std::string("\x01L\x04\x00\x01\x00\x00\x00\x00\x00", 10);
    // One zero count closes each level and one more the dataset itself, so 21 of them for 20
    // levels.
    for (int i = 0; i <= levels; ++i)
        b += std::string(2, '\0');
    return b;
}

std::string repeated(std::string_view s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

struct BadFile {
    const char* what;
    std::string bytes;
    // Text that must occur in the message; an empty one matches anything and leaves only the file
    // name check.
    const char* says;
};

std::vector<BadFile> badFiles()
{
    // patched() takes its bytes by value, so each entry breaks its own copy of g. The unsigned
    // char below keeps a byte above 7F from becoming a huge offset where char is signed.
    const std::string g = good();
    // Offsets in good(): descriptors start at 24; "PROD_ID" type word at 32; the first row's
    // first length byte right after the 2-byte dataset property count that ends the metadata.
    const std::size_t firstRow = static_cast<unsigned char>(g[22]);
    // In the patches firstRow - 2 is the dataset property count, and firstRow + 2 the length byte
    // of the first cell, two bytes into the row. Numbers are little-endian: 09 00 at offset 4 is
    // version 9, and 3F at 34, the type half of the word at 32, is code 63. The zero-size array
    // claims 4294967295 elements, to be refused before anything loops over them. The hundred XML
    // elements are never closed, so the depth limit has to act before the end of the input is
    // reached.
    return {
        {"empty", "", "is not a client dataset file"},
        {"text", "hello, world", "is not a client dataset file"},
        {"UTF-16 text", "\xFF\xFE<\0D\0", "UTF-16"},
        {"cut in the header", g.substr(0, 10), "is truncated at byte"},
        {"unknown version", patched(g, 4, std::string("\x09\x00", 2)), "version 9.0"},
        {"header size past the end", patched(g, 8, std::string("\xFF\xFF\x00\x00", 4)), "is truncated at byte"},
        {"no metadata flag", patched(g, 18, std::string("\x00", 1)), "no field descriptors"},
        {"huge row count", patched(g, 14, "\xFF\xFF\xFF\xFF"), "declares 4294967295 rows"},
        {"huge column count", patched(g, 12, "\xFF\xFF"), ""},
        {"unknown type", patched(g, 32 + 2, "\x3F"), "unknown type code 63"},
        {"bad size for its type", patched(g, 32, std::string("\x03\x00\x01\x00", 4)), "'PROD_ID'"},
        {"length past the end", patched(g, firstRow + 2, "\xFF"), "is truncated at byte"},
        {"nested 20 deep", deepNesting(20), "levels deep"},
        {"zero-size array elements",
         patched(g, firstRow - 2,
                 std::string("\x01\x00\x01X\x00\x00\x81\x00\xFF\xFF\xFF\xFF", 12)),
         "of no size"},
        {"XML cut short", "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS>", "is truncated at byte"},
        {"XML tags crossed", "<DATAPACKET><METADATA></DATAPACKET></METADATA>", "not well-formed"},
        {"XML other root", "<html><body/></html>", "is not a client dataset file"},
        {"XML unknown field type",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"money\"/></FIELDS></METADATA></DATAPACKET>",
         "unknown type 'money'"},
        {"XML rows before fields", "<DATAPACKET><ROWDATA/><METADATA/></DATAPACKET>", "before <METADATA>"},
        {"XML document type", "<!DOCTYPE x [<!ENTITY a \"b\">]><DATAPACKET/>", "document type"},
        {"XML nested 100 deep", "<DATAPACKET>" + repeated("<a>", 100), "levels deep"},
        {"XML bad entity",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A&bogus;\" fieldtype=\"i4\"/></FIELDS></METADATA></DATAPACKET>",
         "malformed"},
        {"XML blob not base64",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"B\" fieldtype=\"bin.hex\"/></FIELDS></METADATA>"
         "<ROWDATA><ROW B=\"!!!\"/></ROWDATA></DATAPACKET>",
         "not base64"},
        {"XML value twice",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS></METADATA>"
         "<ROWDATA><ROW A=\"1\" A=\"2\"/></ROWDATA></DATAPACKET>",
         "twice"},
        {"XML number too big for its field",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i2\"/></FIELDS></METADATA>"
         "<ROWDATA><ROW A=\"70000\"/></ROWDATA></DATAPACKET>",
         "does not fit"},
        {"XML change log naming a missing row",
         "<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\" fieldtype=\"i4\"/></FIELDS>"
         "<PARAMS CHANGE_LOG=\"9 0 4\"/></METADATA><ROWDATA><ROW A=\"1\"/></ROWDATA></DATAPACKET>",
         "names row 9 of 1"},
    };
}

TEST(CdsBadFiles, EachGivesAClearErrorNamingTheFile)
{
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        const std::string m = message(bad.bytes, "/host/Power.dat");
        // rfind with position 0 looks at the start only, so the message must begin with the name,
        // not just contain it.
        EXPECT_EQ(m.rfind("/host/Power.dat", 0), 0u) << m;
        EXPECT_NE(m.find(bad.says), std::string::npos) << m;
    }
}

TEST(CdsBadFiles, EveryTruncationOfEverySampleIsAFormatError)
{
    VARNOK_NEED_CDS_SAMPLES();
    // Every byte of the smaller files; the larger ones repeat the same rows, so a sparser comb.
    for (auto [file, step] : {std::pair{"country.cds", 1}, {"employee.cds", 1}, {"customer.cds", 3},
                              {"products_changelog.cds", 3}, {"clientes_changelog.cds", 1}, {"eventlog_v2.cds", 1},
                              {"country.xml", 1}, {"customer.xml", 11}}) {
        SCOPED_TRACE(file);
        const std::string bytes = test::readFile(samples() / file);
        ASSERT_FALSE(bytes.empty());
        // n stays below the full size, so the intact file is never tried, while n = 0 gives the
        // empty one.
        for (std::size_t n = 0; n < bytes.size(); n += static_cast<std::size_t>(step)) {
            const std::string m = message(std::string_view(bytes).substr(0, n), file);
            ASSERT_EQ(m.rfind(file, 0), 0u) << "cut at " << n << ": " << m;
            // The last letter tells .cds from .xml. From 24 bytes on the fixed binary header is
            // complete and only the missing rest can be wrong; a shorter cut may get another
            // message, as the empty file does.
            if (n >= 24 && file[std::strlen(file) - 1] == 's') {
                ASSERT_NE(m.find("is truncated at byte"), std::string::npos) << "cut at " << n << ": " << m;
            }
        }
    }
}

TEST(CdsBadFiles, FileErrorsNameTheFile)
{
    test::TempDir dir;
    // Opening a pipe for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").c_str(), 0600), 0); // must not block the reader
    for (const std::string& path : {(dir / "missing.dat").string(), dir.path().string(), (dir / "pipe.dat").string()}) {
        try {
            readPacketFile(path);
            FAIL() << path;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    // The folder in between does not exist and the writer must not create it; the system's text
    // for that error ends the expected message.
    const std::string unwritable = (dir / "missing-folder" / "Power.dat").string();
    try {
        writeBinaryFile(Packet{}, unwritable);
        FAIL();
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot write file " + unwritable + ": No such file or directory");
    }
}

} // namespace
} // namespace varnok::cds
