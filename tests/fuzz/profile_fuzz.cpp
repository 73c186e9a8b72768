// libFuzzer entry for settings files: any bytes as a file, then one key written into it.
// Whatever the file holds, reading never fails, the written key reads back as written, and
// every other key keeps the value it had.

#include "settings/profile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

using varnok::settings::ProfileError;
using varnok::settings::ProfileFile;

[[noreturn]] void fail(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::abort();
}

std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return s;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

// Every key as the reader sees it; the first of a name counts, as for reads.
Values readAll(const ProfileFile& ini)
{
    Values v;
    for (const std::string& s : ini.sections())
        for (const std::string& k : ini.keys(s))
            v.emplace(std::make_pair(lower(s), lower(k)), ini.readString(s, k));
    return v;
}

const std::string& scratchFile()
{
    static const std::string path = [] {
        char name[] = "/tmp/varnok-profile-fuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0)
            fail("cannot make a scratch file");
        close(fd);
        return std::string(name);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = scratchFile();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ProfileFile ini(path);
    Values before;
    try {
        before = readAll(ini);
    } catch (const ProfileError& e) {
        fail(std::string("reading failed: ") + e.what());
    }

    // The key to write: one of the file's own (chosen by the first byte) or a new one.
    std::string section = "privite", key = "userid";
    const std::size_t pick = size ? data[0] : 0;
    if (!before.empty() && pick % 3 != 0) {
        const std::vector<std::string> sections = ini.sections();
        section = sections[pick % sections.size()];
        const std::vector<std::string> keys = ini.keys(section);
        key = keys.empty() ? "stockid" : keys[pick % keys.size()];
    }
    const std::string value = "w" + std::to_string(size) + "=\xa4\x40x";
    try {
        ini.writeString(section, key, value);
    } catch (const ProfileError&) {
        return 0; // a name of the file that cannot be written back (checked by the unit tests)
    }

    const Values after = readAll(ini);
    if (ini.readString(section, key) != value)
        fail("the written key reads back as '" + ini.readString(section, key) + "'");
    for (const auto& [name, old] : before) {
        if (name == std::make_pair(lower(section), lower(key)))
            continue;
        auto it = after.find(name);
        if (it == after.end() || it->second != old)
            fail("key [" + name.first + "] " + name.second + " changed from '" + old + "'");
    }
    return 0;
}
