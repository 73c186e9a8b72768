// The driver as the count window meets it: PT600Dll.so loaded by a host program from its
// host folder, ShowDlg called, temppdt.dat read back.
#include "data/cds/io.h"
#include "settings/profile.h"
#include "tests/support/tempdir.h"
#include "tests/terminal/terminaltest.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <utility>

namespace fs = std::filesystem;
using namespace varnok;
using test::big5;
using Rows = std::vector<std::vector<std::string>>;
using Keys = std::vector<std::pair<std::string, std::string>>;
using Files = std::vector<std::pair<std::string, std::string>>;

namespace {

// How one run of the host program ended. exitCode stays -1 when the program crashed or did not
// finish, which none of the host's own codes (0 to 3) can be mistaken for.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A host folder of its own with the host program and the driver library side by side.
class DriverHost {
public:
    // Both files have to be in the same folder, because the host looks for PT600Dll.so beside its
    // own executable, found through /proc/self/exe. Copies give each test a folder whose settings,
    // uploads and records no other test touches.
    DriverHost()
    {
        fs::copy_file(PT600_DRIVER_LIBRARY, dir_ / "PT600Dll.so");
        fs::copy_file(PT600_DRIVER_HOST, dir_ / "pt600_driver_host");
    }

    // PT600.ini as the count window leaves it before each call, with `keys` added.
    void settings(const Keys& keys)
    {
        settings::ProfileFile ini((dir_ / "PT600.ini").string());
        ini.writeInteger("PT600", "MODE", 0);
        ini.writeInteger("PT600", "CLASS", 2);
        // Written after the defaults, so a key given by a test replaces the default of the same
        // name: {"CLASS", "9"} leaves CLASS=9 in the file instead of 2.
        for (const auto& [k, v] : keys)
            ini.writeString("PT600", k, v);
    }
    void files(const Files& files)
    {
        for (const auto& [name, bytes] : files) {
            // A name may lead into a subfolder, as cradle/b.csv does, and that folder has to exist
            // before the file is written. For a plain name the parent is the host folder itself
            // and nothing is made.
            fs::create_directories((dir_ / name).parent_path());
            test::writeFile(dir_ / name, bytes);
        }
    }

    // Runs the host to its end and collects its exit code and both streams. Without arguments the
    // host has no application object and presses nothing; a run that shows the dialog needs
    // --press with the button's name, or it waits until the time limit.
    Outcome run(const QStringList& args = {}, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        // The driver must go by the host folder, never by the current directory.
        p.setWorkingDirectory(QStringLiteral("/"));
        p.start(QString::fromStdString((dir_ / "pt600_driver_host").string()), args);
        Outcome r;
        // A dialog that nobody closes would keep the host running for good, so it is killed after
        // a minute. The second wait lets the killed process end before the QProcess goes, and
        // exitCode keeps its -1.
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            r.err = "timed out";
            return r;
        }
        // After a crash exitCode() means nothing, so it is read only for a normal exit. A crash
        // thus fails the tests that expect 0 as well as those that expect a refusal's 1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    fs::path operator/(const std::string& name) const { return dir_ / name; }
    cds::Packet records() const { return cds::readPacketFile((dir_ / "temppdt.dat").string()); }

    // An earlier import's records, to see that a refused one leaves them alone.
    std::string leaveOldRecords() const
    {
        // Returns the bytes of the file and not its rows, so that a later comparison also notices
        // a rewrite that changed only the header or the encoding.
        cds::Packet old;
        old.fields = {cds::Field::text("PROD_ID", 20), cds::Field::text("PUT_ID", 10)};
        old.rows = {{cds::Cell::text("OLD0001"), cds::Cell::text("OLD")}};
        cds::writeBinaryFile(old, (dir_ / "temppdt.dat").string());
        return test::readFile(dir_ / "temppdt.dat");
    }

private:
    test::TempDir dir_{"pt600"};
};

// Asks nm for the dynamic symbols that the library itself defines. If nm cannot run, the list is
// empty and the caller's comparison fails instead of passing unnoticed.
std::vector<std::string> definedSymbols(const std::string& library)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), QString::fromStdString(library)});
    nm.waitForFinished();
    std::vector<std::string> names;
    // Each line ends with the symbol's name: "0000000000001139 T ShowDlg" gives "ShowDlg", the
    // part after the last space. The newline at the end of the output leaves an empty piece, which
    // is skipped.
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            names.push_back(line.mid(line.lastIndexOf(' ') + 1).toStdString());
    }
    return names;
}

} // namespace

// nm sorts by name, so the expected order is fixed. The comparison is of the whole list: a helper
// function that becomes visible in the library fails it just as a missing export does.
TEST(Driver, ExportsOnlyShowDlgAndItsResult)
{
    EXPECT_EQ(definedSymbols(PT600_DRIVER_LIBRARY), (std::vector<std::string>{"ShowDlg", "ShowDlgResult"}));
}

// An import that succeeds, with what goes in and what must come out. The line numbers in rejects
// count from 1 and include the header line; the reason is a fragment to be found in the reported
// text, not the whole of it.
struct TakenCase {
    const char* name;
    Keys keys;
    Files files;
    std::vector<std::string> fields;
    Rows rows;
    std::vector<std::pair<int, std::string>> rejects; // line, reason
};

class UnattendedImport : public testing::TestWithParam<TakenCase> {};

TEST_P(UnattendedImport, WritesTheRecordsAndReportsTheLinesLeftOut)
{
    const TakenCase& c = GetParam();
    DriverHost host;
    Keys keys = c.keys;
    // With Unattended=1 the import runs without the dialog, so the host can be started without
    // --press.
    keys.emplace_back("Unattended", "1");
    host.settings(keys);
    host.files(c.files);

    Outcome r = host.run();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    cds::Packet p = host.records();
    EXPECT_EQ(test::fieldNames(p), c.fields);
    // Widths are in bytes of the file's code page. They are the limits that the two overlong lines
    // of BadLinesLeftOut run into.
    EXPECT_EQ(p.fields[0].width, 20);
    EXPECT_EQ(p.fields[1].width, 10);
    // 1028 is the LCID of Chinese (Taiwan), which goes with code page 950 (Big5), the encoding
    // that recordRows decodes the cells from.
    EXPECT_EQ(p.lcid, 1028);
    EXPECT_EQ(test::recordRows(p), c.rows);

    std::vector<std::pair<int, std::string>> reported;
    QList<QByteArray> lines = QByteArray::fromStdString(test::readFile(host / "pt600-rejects.txt")).split('\n');
    ASSERT_FALSE(lines.isEmpty());
    // Starts at 1 to pass over the report's heading line. A reject has four cells parted by tabs,
    // with the line number second and the reason third; an empty piece, such as the one after a
    // final newline, has a single cell and is passed over.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QList<QByteArray> cells = lines[i].split('\t');
        if (cells.size() == 4)
            reported.emplace_back(cells[1].toInt(), cells[2].toStdString());
    }
    // Has to stop the test when the counts differ, because the loop below uses the same index for
    // both lists.
    ASSERT_EQ(reported.size(), c.rejects.size());
    for (std::size_t i = 0; i < reported.size(); ++i) {
        EXPECT_EQ(reported[i].first, c.rejects[i].first);
        EXPECT_NE(reported[i].second.find(c.rejects[i].second), std::string::npos)
            << "line " << reported[i].first << ": " << reported[i].second;
    }
}

// Columns are found by a header of names or captions, by Layout, or else in the order of CLASS=2:
// PUT_ID, PROD_ID, QTY. The records put PROD_ID first in every case. A column that only one upload
// has is null in the other's rows, as SCAN_TIME is for a.csv. Repeated products stay separate
// rows. Length is measured in Big5: the seven characters of 後倉冷凍庫一區 take 14 bytes, over the 10 of
// PUT_ID. An unclosed quote spoils only its own line, and an empty line is neither a record nor a
// reject.
INSTANTIATE_TEST_SUITE_P(Uploads, UnattendedImport, testing::Values(
    TakenCase{"CsvWithHeader", {{"Upload", "scan.csv"}},
              {{"scan.csv", "PUT_ID,PROD_ID,QTY\r\nA01-02,A010001,12\r\nA01-03,A010002,3\r\nZ01-04,A010003,1\r\n"}},
              {"PROD_ID", "PUT_ID", "QTY"},
              {{"A010001", "A01-02", "12"}, {"A010002", "A01-03", "3"}, {"A010003", "Z01-04", "1"}}, {}},
    TakenCase{"Big5HeaderOfCaptionsInAnotherOrder", {{"Upload", "scan.csv"}},
              {{"scan.csv", big5("商品編號,數量,儲位,備註\nA020001,24,A02-02,冷藏櫃\nA020004,6,A02-01,\n")}},
              {"PROD_ID", "PUT_ID", "QTY", "備註"},
              {{"A020001", "A02-02", "24", "冷藏櫃"}, {"A020004", "A02-01", "6", ""}}, {}},
    TakenCase{"Utf8WithByteOrderMark", {{"Upload", "scan.csv"}},
              {{"scan.csv", "\xEF\xBB\xBFPUT_ID,PROD_ID,QTY\n後倉一,A080001,48\n"}},
              {"PROD_ID", "PUT_ID", "QTY"}, {{"A080001", "後倉一", "48"}}, {}},
    TakenCase{"TabSeparatedByLayout", {{"Upload", "scan.txt"}, {"Layout", "PROD_ID,PUT_ID,QTY"}, {"Delimiter", "tab"}},
              {{"scan.txt", "A030001\tA03-02\t15\nA030002\tA03-03\t2\n"}},
              {"PROD_ID", "PUT_ID", "QTY"}, {{"A030001", "A03-02", "15"}, {"A030002", "A03-03", "2"}}, {}},
    TakenCase{"ClassTwoWithoutHeader", {{"Upload", "scan.csv"}},
              {{"scan.csv", "A01-02,A010001,12\nA01-02,A010001,1\n"}},
              {"PROD_ID", "PUT_ID", "QTY"}, {{"A010001", "A01-02", "12"}, {"A010001", "A01-02", "1"}}, {}},
    TakenCase{"SeveralUploadsInOrder", {{"Upload", "a.csv; cradle/b.csv"}},
              {{"a.csv", "PUT_ID,PROD_ID,QTY\nA01-02,A010001,12\n"},
               {"cradle/b.csv", "PROD_ID,PUT_ID,QTY,SCAN_TIME\nA020001,A02-02,24,2024/03/01 10:15\n"}},
              {"PROD_ID", "PUT_ID", "QTY", "SCAN_TIME"},
              {{"A010001", "A01-02", "12", "<null>"}, {"A020001", "A02-02", "24", "2024/03/01 10:15"}}, {}},
    TakenCase{"BadLinesLeftOut", {{"Upload", "scan.csv"}},
              {{"scan.csv", "PUT_ID,PROD_ID,QTY\n"
                            "A01-02,A010001,12\n"
                            "A01-02,,5\n"
                            "A01-03,A010002\n"
                            "A01-03,A0100020000000000000001,1\n"
                            "後倉冷凍庫一區,A070001,2\n"
                            "A01-04,A010003,三\n"
                            "A01-04,\"A010004,1\n"
                            "A01-04,A01😀,1\n"
                            "\n"
                            "A02-01,A020001,24\n"}},
              {"PROD_ID", "PUT_ID", "QTY"}, {{"A010001", "A01-02", "12"}, {"A020001", "A02-01", "24"}},
              {{3, "缺少商品編號"}, {4, "欄位數不符"}, {5, "超過 20 位元組"}, {6, "超過 10 位元組"},
               {7, "數量不是數字"}, {8, "引號未成對"}, {9, "無法以 Big5 表示"}}},
    TakenCase{"BrokenBig5Character", {{"Upload", "scan.csv"}},
              {{"scan.csv", big5("A01-02,A010001,12\n儲位,A01") + "\xA4" + ",1\n"}},
              {"PROD_ID", "PUT_ID", "QTY"}, {{"A010001", "A01-02", "12"}}, {{2, "文字無法辨識"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// An import that is refused as a whole, unlike a TakenCase, where bad lines are left out and the
// rest goes in. message is a fragment that must appear on stderr.
struct RefusedCase {
    const char* name;
    Keys keys;
    Files files;
    std::string message;
};

class RefusedImport : public testing::TestWithParam<RefusedCase> {};

// The host passes on the text of ShowDlgResult on stderr and exits with 1. Beside the untouched
// records, pt600-taken.txt must not appear: an entry there would turn the same upload away as
// already taken once the settings are put right.
TEST_P(RefusedImport, ThrowsAClearMessageAndWritesNothing)
{
    const RefusedCase& c = GetParam();
    DriverHost host;
    Keys keys = c.keys;
    keys.emplace_back("Unattended", "1");
    host.settings(keys);
    host.files(c.files);
    // cradle and huge.csv are there for AFolder and TooLarge, which name them in Upload; the other
    // cases do not refer to them.
    fs::create_directories(host / "cradle");
    {
        // The block closes the stream at once. resize_file needs a file that exists, and this
        // leaves an empty one.
        std::ofstream big(host / "huge.csv");
    }
    // One byte over 50 MiB: 50 << 20 is 52428800, so the file is 52428801 bytes long. It is
    // lengthened without writing its contents.
    fs::resize_file(host / "huge.csv", (std::uintmax_t{50} << 20) + 1);
    const std::string old = host.leaveOldRecords();

    Outcome r = host.run();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(test::readFile(host / "temppdt.dat"), old);
    EXPECT_FALSE(fs::exists(host / "pt600-taken.txt"));
}

// HasHeader=1 makes the first line of BrokenHeader a header, where PUT_ID stands twice.
// SameContentTwice shows that two uploads of one import are compared by content, whatever their
// names. In NothingToTake one line lacks its product and the other has two cells instead of three;
// with no good line left, the import is refused and does not replace the old records with an empty
// set.
INSTANTIATE_TEST_SUITE_P(Uploads, RefusedImport, testing::Values(
    RefusedCase{"NoUploadNamed", {}, {}, "Upload="},
    RefusedCase{"MissingFile", {{"Upload", "scan.csv"}}, {}, "找不到檔案"},
    RefusedCase{"AFolder", {{"Upload", "cradle"}}, {}, "不是一般檔案"},
    RefusedCase{"TooLarge", {{"Upload", "huge.csv"}}, {}, "太大"},
    RefusedCase{"UnknownClass", {{"CLASS", "9"}, {"Upload", "scan.csv"}}, {{"scan.csv", "A01-02,A010001,1\n"}}, "CLASS=9"},
    RefusedCase{"LayoutWithoutProduct", {{"Layout", "PUT_ID,QTY"}, {"Upload", "scan.csv"}}, {{"scan.csv", "A01-02,1\n"}}, "PROD_ID"},
    RefusedCase{"BrokenHeader", {{"HasHeader", "1"}, {"Upload", "scan.csv"}}, {{"scan.csv", "PUT_ID,PROD_ID,PUT_ID\nA,B,C\n"}}, "重複"},
    RefusedCase{"SameContentTwice", {{"Upload", "a.csv;b.csv"}},
                {{"a.csv", "A01-02,A010001,1\n"}, {"b.csv", "A01-02,A010001,1\n"}}, "內容相同"},
    RefusedCase{"NothingToTake", {{"Upload", "scan.csv"}}, {{"scan.csv", "A01-02,,1\nA01-02\n"}}, "沒有可轉入的資料"}),
    [](const auto& info) { return std::string(info.param.name); });

// An upload is known by its content and not by its name: scan.csv is refused while unchanged and
// taken under the same name once its text differs.
TEST(Driver, AnUploadAlreadyTakenIsRefusedAndANewOneTaken)
{
    DriverHost host;
    host.settings({{"Unattended", "1"}, {"Upload", "scan.csv"}});
    host.files({{"scan.csv", "A01-02,A010001,12\n"}});
    ASSERT_EQ(host.run().exitCode, 0);
    const std::string first = test::readFile(host / "temppdt.dat");

    Outcome again = host.run();
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("轉入過"), std::string::npos) << again.err;
    EXPECT_EQ(test::readFile(host / "temppdt.dat"), first);

    host.files({{"scan.csv", "A01-02,A010001,12\nA01-03,A010002,4\n"}});
    ASSERT_EQ(host.run().exitCode, 0);
    // Two rows, those of the second upload alone. Had the import added to the earlier records,
    // there would be three.
    EXPECT_EQ(host.records().rows.size(), 2u);
}

TEST(Driver, FilesAnotherClerkLeftReadOnlyAreReplacedAndKeepTheirMode)
{
    // The clerks of a workstation share its folder, not each other's files: the next import
    // replaces them through the folder (a writer that wrote into them would be refused).
    DriverHost host;
    host.settings({{"Unattended", "1"}, {"Upload", "scan.csv"}});
    // The second line lacks its product, so the first import has a reject to report as well as a
    // record to write.
    host.files({{"scan.csv", "A01-02,A010001,12\nA01-02,,1\n"}});
    ASSERT_EQ(host.run().exitCode, 0);
    const char* const written[] = {"temppdt.dat", "pt600-taken.txt", "pt600-rejects.txt"};
    // Write permission goes from the owner too, because the test itself owns the files. An
    // ordinary user can then no longer write into them, while replacing them needs only write
    // permission on the folder.
    for (const char* f : written)
        fs::permissions(host / f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const std::string taken = test::readFile(host / "pt600-taken.txt");

    // The first line is the same as before, but the file as a whole is new, so it is not refused
    // as taken. Its reject is at A01-03, a place the earlier report cannot name, which tells the
    // new report from the old.
    host.files({{"scan.csv", "A01-02,A010001,12\nA01-03,A010002,4\nA01-03,,2\n"}});
    Outcome next = host.run();
    ASSERT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(host.records().rows.size(), 2u);
    // The log has to grow, since it keeps the earlier uploads; the records and the report are
    // replaced.
    EXPECT_GT(test::readFile(host / "pt600-taken.txt").size(), taken.size());
    EXPECT_NE(test::readFile(host / "pt600-rejects.txt").find("A01-03"), std::string::npos);
    // A replaced file is a new one, which would normally be writable by its owner, so the old mode
    // has to be carried over to it.
    for (const char* f : written)
        EXPECT_EQ(fs::status(host / f).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read)
            << f;
}

TEST(Driver, WritesThroughTheLinksOfAWorkstationFolderAndLeavesThemLinks)
{
    // A workstation keeps what its clerks write in data/, through links of its own folder that
    // the clerks may not change; a failed import leaves the log as it was, behind its link.
    DriverHost host;
    host.settings({{"Unattended", "1"}, {"Upload", "scan.csv"}});
    host.files({{"scan.csv", "A01-02,A010001,12\n"}});
    fs::create_directory(host / "data");
    const char* const written[] = {"temppdt.dat", "pt600-taken.txt", "pt600-rejects.txt"};
    // The targets are relative to the host folder and do not exist yet, so the driver meets links
    // that lead nowhere.
    for (const char* f : written)
        fs::create_symlink(std::string("data/") + f, host / f);
    fs::create_directory(host / "data/temppdt.dat"); // records that cannot be written
    EXPECT_EQ(host.run().exitCode, 1);
    EXPECT_TRUE(fs::is_symlink(host / "pt600-taken.txt"));
    // readFile gives an empty text for an empty file and for a link without a target alike; either
    // way no upload is logged.
    EXPECT_EQ(test::readFile(host / "pt600-taken.txt"), "");

    // With the folder gone the same upload must go through, which it could not if the failed run
    // had logged it as taken.
    fs::remove(host / "data/temppdt.dat");
    const Outcome r = host.run();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* f : written) {
        // is_symlink looks at the link itself. A file renamed onto the link's name would take its
        // place, and the clerks' data would then no longer land in data/, which the next line
        // checks.
        EXPECT_TRUE(fs::is_symlink(host / f)) << f;
        EXPECT_TRUE(fs::is_regular_file(host / "data" / f)) << f;
    }
    EXPECT_EQ(host.records().rows.size(), 1u);
}

TEST(Driver, DialogOkWritesTheRecordsCancelLeavesThem)
{
    DriverHost host;
    // No Unattended here, so ShowDlg opens its dialog and each run has to name the button to
    // press.
    host.settings({{"Upload", "scan.csv"}});
    host.files({{"scan.csv", "PUT_ID,PROD_ID,QTY\nA01-02,A010001,12\nA01-02,,1\n"}});
    const std::string old = host.leaveOldRecords();

    Outcome cancel = host.run({QStringLiteral("--press"), QStringLiteral("cancel")});
    ASSERT_EQ(cancel.exitCode, 0) << cancel.err;
    // The host prints each message box it answers, so empty output means that cancelling raised
    // none. Cancel is no failure either: the exit code is 0.
    EXPECT_EQ(cancel.out, "");
    EXPECT_EQ(test::readFile(host / "temppdt.dat"), old);
    EXPECT_FALSE(fs::exists(host / "pt600-taken.txt"));

    // The same upload is still accepted here because the cancelled run left no entry in the log.
    Outcome ok = host.run({QStringLiteral("--press"), QStringLiteral("ok")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(test::recordRows(host.records()), (Rows{{"A010001", "A01-02", "12"}}));
    EXPECT_TRUE(fs::exists(host / "pt600-taken.txt"));

    // Taken now: the dialog asks before adding it again and the clerk says no.
    const std::string taken = test::readFile(host / "temppdt.dat");
    Outcome third = host.run({QStringLiteral("--press"), QStringLiteral("cancel")});
    EXPECT_NE(third.out.find("轉入過"), std::string::npos) << third.out << "\nexit " << third.exitCode << ": " << third.err;
    EXPECT_EQ(test::readFile(host / "temppdt.dat"), taken);
}

// The box reader in front of the boxes of a host without windows of its own.
QProcessEnvironment withBoxReader()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The sanitizer's runtime need not come first when the reader is preloaded before it.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    // A preloaded library comes before the others when symbols are looked up, so its functions
    // take the place of those of the same name in the libraries the host loads.
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VARNOK_BOXREADER));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// A dialog that cannot start tells why: in a box of its own when the host has no windows to
// show ShowDlgResult's text, and through ShowDlgResult always.
TEST(Driver, SettingsItCannotUseAreShownInABoxWhenTheHostHasNoWindows)
{
    // prepare spoils the settings of a fresh host folder. reason is a function and not a text
    // because the second message holds the path of PT600.ini, which is known only once the host
    // exists.
    struct Case {
        const char* name;
        std::function<void(DriverHost&)> prepare;
        std::function<std::string(const DriverHost&)> reason;
    };
    const Case cases[] = {
        {"a value it cannot use", [](DriverHost& h) { h.settings({{"CLASS", "9"}}); },
         [](const DriverHost&) { return std::string("PT600.ini 的 CLASS=9 無法使用"); }},
        {"a settings file it cannot read", [](DriverHost& h) { fs::create_directory(h / "PT600.ini"); },
         [](const DriverHost& h) { return "無法讀取設定檔 " + (h / "PT600.ini").string() + "：這是資料夾，不是檔案"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverHost host;
        c.prepare(host);
        const std::string reason = c.reason(host);

        Outcome alone = host.run({}, withBoxReader());
        EXPECT_EQ(alone.exitCode, 1);
        // The box reader prints the title, a line break and then the message, whose first line
        // says that the import cannot start and whose next line begins with the reason.
        EXPECT_NE(alone.out.find("box: 盤點機資料轉入\n盤點機資料轉入無法開始：\n" + reason), std::string::npos) << alone.out;
        EXPECT_NE(alone.err.find(reason), std::string::npos) << alone.err;

        // The host's own window shows ShowDlgResult's text; a second box would say it twice.
        Outcome windowed = host.run({QStringLiteral("--press"), QStringLiteral("ok")});
        EXPECT_EQ(windowed.exitCode, 1);
        EXPECT_EQ(windowed.out, "");
        EXPECT_NE(windowed.err.find(reason), std::string::npos) << windowed.err;
    }
    // An import without the dialog is a script's: nobody is there to answer a box.
    DriverHost script;
    // The same CLASS=9 as in the first case above, with the box reader in place again, so only
    // Unattended=1 accounts for the missing box.
    script.settings({{"CLASS", "9"}, {"Unattended", "1"}});
    Outcome r = script.run({}, withBoxReader());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out.find("box:"), std::string::npos) << r.out;
}
