// Two workstations on one server database under a bounded mixed load.
#include "tests/drills/drillfixture.h"

#include "data/cds/io.h"

#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

using namespace varnok;
using namespace std::chrono_literals;
using data::DataSetState;
using test::big5;

namespace {

// Drives two count windows on one database with random operations, one at a time, and checks that
// what they reported as saved is really stored. Load::step picks an operation, carries it out in
// the given window and posts it where that applies. A post without a box goes to saved, which
// compares the server at once over a separate connection and notes the result in lines and
// headers; deleted removes such notes again. The test stops at a limit or the first fault, then
// checks the tables as a whole and every note that is left.
constexpr int kMaxOperations = 3000;
// Looked at between operations, so the one in progress when the time runs out is still finished.
constexpr auto kMaxTime = 45s;

// What a workstation was told was saved: lines by their product (every product the load types
// is unique), headers by number.
struct Line {
    QString number;
    // Empty stands for NULL on the server, see Load::text.
    QString remark;
};

// The order of the members matters: check connects in its own initializer and needs the server and
// database of d, and the windows are destroyed before the host that opened them.
struct Load {
    test::ScriptedMessages boxes;
    test::DrillHost d;
    fb::Attachment check = fb::Attachment::connect(d.server.params(d.database));
    std::unique_ptr<forms::TFormVarnok> w[2];
    std::mt19937 rng;
    int serial = 0;
    // A later save of the same product overwrites its entry, so the final check expects the latest
    // remark, whichever workstation wrote it.
    std::map<QString, Line> lines;        // product -> where it was saved
    std::map<QString, QString> headers;   // number -> PUT_IT saved
    // done counts attempts, so the refused ones are included in it.
    std::map<std::string, int> done, refused;
    int faults = 0;
    // What the operation in progress changed: its lines by product, and whether the header.
    std::vector<QString> touched;
    bool headerTouched = false;

    explicit Load(unsigned seed)
        : rng(seed)
    {
        d.exec("insert into STOCK_ITEM (STOCK_ID) values ('W01')");
        for (int i = 1; i <= 5; ++i) {
            const std::string id = "G" + std::to_string(i);
            d.exec("insert into PRODUCT (PROD_ID, FLAG, STOCK_QTY) values (?, ?, 'Y')",
                   {data::Value::fromBytes(id), big5("商品")});
            d.exec("insert into STORE_QTY (PROD_ID, STOCK_ID, NOW_QTY) values (?, 'W01', 3)", {data::Value::fromBytes(id)});
        }
        // copy_file throws when the target exists, so the folder must not hold a driver yet.
        std::filesystem::copy_file(VARNOK_DRILL_DRIVER, d.host->dir() / "PT600Dll.so");
        // No documents have been seeded, so step has to create the first ones itself.
        w[0] = d.host->open();
        w[1] = d.host->open();
    }

    // Uniform over 0 to n - 1. n must be at least 1, since the distribution needs a range that is
    // not reversed.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // One counter serves all kinds, so a number is never given out twice: after M1 may come r2,
    // but no second M1.
    QString token(const char* kind) { return QString::fromLatin1(kind) + QString::number(++serial); }

    // Each call has a transaction of its own, begun after the operation under test, so it sees
    // what is committed by then. A query without a row gives -1, which matches none of the
    // expected counts.
    std::int64_t count(const std::string& sql, std::initializer_list<data::Value> params)
    {
        fb::Transaction tra(check);
        fb::Statement st(check, tra, sql);
        fb::ResultSet rs = st.open(tra, params);
        std::vector<data::Value> row;
        const std::int64_t n = rs.fetch(row) ? row[0].toInt() : -1;
        rs.close();
        tra.commit();
        return n;
    }

    static QString number(forms::TFormVarnok& f) { return f.CDS_PTMaster.fieldByName("MASTERBILLID").asString(); }

    void addLine(forms::TFormVarnok& f, const QString& product, const QString& remark)
    {
        // Noted for saved, which looks these products up after F8. The post below ends the edit of
        // the line in the window; the document is posted by F8.
        touched.push_back(product);
        f.CDS_PTSUB.append();
        f.CDS_PTSUB.fieldByName("PROD_ID").setAsString(product);
        f.CDS_PTSUB.fieldByName("REMARK").setAsString(remark);
        f.CDS_PTSUB.post();
    }

    // Both windows share this folder and file. That works because operations run one after the
    // other and the import is clicked right after the file is written.
    void writeRecords(const std::vector<QString>& products, const QString& place)
    {
        cds::Packet p;
        p.fields.push_back(cds::Field::text("PROD_ID", 20));
        p.fields.push_back(cds::Field::text("PUT_ID", 10));
        for (const QString& product : products)
            p.rows.push_back({cds::Cell::text(data::toBig5(product)), cds::Cell::text(data::toBig5(place))});
        cds::writeBinaryFile(p, (d.host->dir() / "temppdt.dat").string());
    }

    // The lines the window shows whose product the load made, with their remarks.
    static std::map<QString, QString> ownLines(forms::TFormVarnok& f)
    {
        // Products that begin with other letters, such as the seeded G1 or the X lines of a
        // cancelled document, are left out: the load does not track them.
        std::map<QString, QString> out;
        const int p = f.CDS_PTSUB.fieldByName("PROD_ID").index();
        const int r = f.CDS_PTSUB.fieldByName("REMARK").index();
        for (int i = 0; i < f.CDS_PTSUB.recordCount(); ++i) {
            QString product = data::fromBig5(f.CDS_PTSUB.cell(i, p).bytes());
            if (product.startsWith('M') || product.startsWith('I'))
                out[product] = data::fromBig5(f.CDS_PTSUB.cell(i, r).bytes());
        }
        return out;
    }

    void fault(const std::string& what)
    {
        // Every fault counts, and the first one ends the main loop, but a single operation can
        // find many, so just five are reported.
        if (++faults <= 5)
            ADD_FAILURE() << what;
    }

    // A post the window did not refuse: the server holds what the operation changed, now.
    // (The rest of what the window shows may be older than what the other workstation saved.)
    void saved(forms::TFormVarnok& f, const std::string& op)
    {
        // Read after the post, because a post can store the document under another number than the
        // one F5 showed, when that one is taken.
        const QString n = number(f);
        if (count("select count(*) from PT_MASTER where MASTERBILLID = ?", {big5(n)}) != 1)
            fault(op + ": document " + n.toStdString() + " told saved, not on the server");
        // Compared and noted only if this operation changed the header. Otherwise the window may
        // show an older PUT_IT than the other workstation saved, and noting it would spoil the
        // expectation.
        if (headerTouched) {
            const QString place = f.CDS_PTMaster.fieldByName("PUT_IT").asString();
            if (count("select count(*) from PT_MASTER where MASTERBILLID = ? and PUT_IT is not distinct from ?",
                      {big5(n), text(place)}) != 1)
                fault(op + ": header " + n.toStdString() + " told saved, not on the server as shown");
            headers[n] = place;
        }
        const std::map<QString, QString> own = ownLines(f);
        for (const QString& product : touched) {
            const auto it = own.find(product);
            if (it == own.end())
                continue; // an import of a product the document had
            if (count("select count(*) from PT_SUB where MASTERBILLID = ? and PROD_ID = ? "
                      "and REMARK is not distinct from ?",
                      {big5(n), big5(product), text(it->second)}) != 1)
                fault(op + ": line " + product.toStdString() + " of " + n.toStdString() +
                      " told saved, not on the server as shown" + whereIs(product));
            lines[product] = {n, it->second};
        }
    }

    // Goes with "is not distinct from" in the queries: there NULL equals NULL, while "=" would
    // find no row for an empty remark.
    static data::Value text(const QString& s) { return s.isEmpty() ? data::Value() : big5(s); }

    // Where the server keeps a line, for the report of a fault.
    std::string whereIs(const QString& product)
    {
        // Searches by product in all documents, so the report tells a line that moved or changed
        // from one that is gone. A moved line reads " (on the server: 202612020001/r8)", a lost
        // one " (on the server:)".
        fb::Transaction tra(check);
        fb::Statement st(check, tra, "select MASTERBILLID, REMARK from PT_SUB where PROD_ID = ?");
        fb::ResultSet rs = st.open(tra, {big5(product)});
        std::string out = " (on the server:";
        std::vector<data::Value> row;
        while (rs.fetch(row))
            out += " " + std::string(row[0].bytes()) + "/" + std::string(row[1].bytes());
        rs.close();
        tra.commit();
        return out + ")";
    }

    void deleted(const QString& n, const std::string& op)
    {
        if (count("select count(*) from PT_MASTER where MASTERBILLID = ?", {big5(n)}) != 0)
            fault(op + ": " + n.toStdString() + " told deleted, still on the server");
        headers.erase(n);
        // Goes by document, not by workstation: lines the other window saved into it went with it,
        // and the final check would otherwise miss them.
        std::erase_if(lines, [&](const auto& l) { return l.second.number == n; });
    }

    // One operation of one workstation; returns its name.
    std::string step(forms::TFormVarnok& f)
    {
        const bool empty = f.CDS_PTMaster.isEmpty();
        int op = pick(10);
        // These operations need a current document. In an empty window they become "new", which
        // raises its share from 2 in 10 to 7 in 10.
        if (empty && op >= 2 && op <= 6)
            op = 0;
        std::string name;
        bool post = true;
        touched.clear();
        headerTouched = false;
        switch (op) {
        case 0:
        case 1: {
            name = "new";
            headerTouched = true;
            test::key(&f, Qt::Key_F5);
            // Counts down to 0 inclusive, so pick(3) = 2 gives three lines and 0 gives one.
            for (int i = pick(3); i >= 0; --i)
                addLine(f, token("M"), token("r"));
            break;
        }
        case 2: {
            name = "edit header";
            headerTouched = true;
            test::key(&f, Qt::Key_F7);
            f.CDS_PTMaster.fieldByName("PUT_IT").setAsString(token("H"));
            if (pick(2) && f.CDS_PTSUB.recordCount() > 0) {
                f.CDS_PTSUB.moveTo(pick(f.CDS_PTSUB.recordCount()));
                // This can be any line of the document. If its product does not begin with M or I,
                // ownLines omits it and saved passes over it.
                touched.push_back(f.CDS_PTSUB.fieldByName("PROD_ID").asString());
                f.CDS_PTSUB.edit();
                f.CDS_PTSUB.fieldByName("REMARK").setAsString(token("r"));
                f.CDS_PTSUB.post();
            }
            break;
        }
        case 3: {
            name = "edit lines";
            test::key(&f, Qt::Key_F7);
            addLine(f, token("M"), token("r"));
            break;
        }
        case 4: {
            name = "generate";
            test::key(&f, Qt::Key_F7);
            // Nothing is put in touched, so after the post saved checks just that the document
            // exists.
            QTest::mouseClick(f.bsSkinButton1, Qt::LeftButton);
            break;
        }
        case 5: {
            name = "import";
            // Half the imports go into a new document, half into the current one.
            headerTouched = pick(2);
            test::key(&f, headerTouched ? Qt::Key_F5 : Qt::Key_F7);
            const std::vector<QString> products{token("I"), token("I")};
            touched = products;
            writeRecords(products, token("P"));
            QTest::mouseClick(f.bsSkinButton2, Qt::LeftButton);
            break;
        }
        case 6: {
            name = "delete";
            post = false;
            // Read before F6, because after the delete the window shows another document.
            const QString n = number(f);
            boxes.answer(platform::MessageButton::Yes);
            test::key(&f, Qt::Key_F6);
            std::vector<QString> shown = boxes.take();
            // One box is the confirmation alone, so the delete went through. A refusal adds an
            // error box.
            if (shown.size() == 1)
                deleted(n, name);
            else
                ++refused[name];
            ++done[name];
            return name;
        }
        case 7: {
            name = "cancel";
            post = false;
            test::key(&f, Qt::Key_F5);
            addLine(f, token("X"), {});
            test::key(&f, Qt::Key_F9);
            break;
        }
        case 8: {
            // The other workstation's documents come by the refresh button or a new window.
            post = false;
            if (pick(2)) {
                name = "refresh";
                QTest::mouseClick(f.dbSBtnRefresh, Qt::LeftButton);
            } else {
                name = "reopen";
                // The assignment opens the new window first and then destroys the old one. From
                // there on f refers to a destroyed window, so this branch does its own counting
                // and returns before the shared code below uses f.
                for (auto& window : w)
                    if (window.get() == &f)
                        window = d.host->open();
                ++done[name];
                boxes.take();
                return name;
            }
            break;
        }
        default: {
            name = "move";
            post = false;
            // A click on a disabled button does nothing, so at either end of the list the move may
            // have no effect and still counts as done.
            platform::DBSpeedButton* b[] = {f.dbSBtnFirst, f.dbSBtnPrior, f.dbSBtnNext, f.dbSBtnLast};
            QTest::mouseClick(b[pick(4)], Qt::LeftButton);
            break;
        }
        }
        ++done[name];
        std::vector<QString> shown = boxes.take();
        // F8 is pressed only if the operation itself showed no box; otherwise it counts as refused
        // and its changes are cancelled below.
        if (post && shown.empty()) {
            test::key(&f, Qt::Key_F8);
            shown = boxes.take();
            if (shown.empty())
                saved(f, name);
        }
        if (!shown.empty())
            ++refused[name];
        // Whatever was not posted is cancelled, so that the next operation on this window starts
        // from Browse.
        if (f.CDS_PTMaster.state() != DataSetState::Browse)
            test::key(&f, Qt::Key_F9);
        boxes.take();
        return name;
    }
};

} // namespace

// Both workstations run the load until it is done, the time is up or a fault is seen; then the
// server is checked against everything they were told.
TEST(TwoWorkstations, MixedLoadKeepsEverySavedChangeAndNoOrphanLines)
{
    // VARNOK_DRILL_SEED repeats a run.
    const char* given = std::getenv("VARNOK_DRILL_SEED");
    // The seed fixes the picks, but the time limit may end a repeated run at another operation.
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
    std::cout << "seed " << seed << "\n";
    Load load(seed);
    const auto start = std::chrono::steady_clock::now();
    int operations = 0;
    while (operations < kMaxOperations && std::chrono::steady_clock::now() - start < kMaxTime && load.faults == 0) {
        load.step(*load.w[load.pick(2)]);
        ++operations;
    }
    std::cout << operations << " operations in "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()
              << " ms:";
    for (const auto& [name, n] : load.done)
        std::cout << " " << name << " " << n << " (" << load.refused[name] << " refused)";
    std::cout << "\n";

    // Covers the whole table, generated lines included, such as those left behind when one window
    // deletes a document the other is adding to.
    EXPECT_EQ(load.count("select count(*) from PT_SUB s where not exists "
                         "(select 1 from PT_MASTER m where m.MASTERBILLID = s.MASTERBILLID)", {}),
              0)
        << "lines without a document";
    EXPECT_EQ(load.count("select count(*) from (select MASTERBILLID from PT_MASTER group by MASTERBILLID "
                         "having count(*) > 1)", {}),
              0);
    // Limited to products the load made, which are unique. If M17 stood in two documents, the
    // inner query would give one group and the count would be 1.
    EXPECT_EQ(load.count("select count(*) from (select PROD_ID from PT_SUB where PROD_ID similar to '[MI][0-9]+' "
                         "group by PROD_ID having count(*) > 1)", {}),
              0)
        << "a line stored twice";
    // saved checked each line right after its post; this second look finds those that a later
    // operation of either window overwrote or removed. The counter rises only on a mismatch,
    // because && stops before it otherwise.
    int missing = 0;
    for (const auto& [product, line] : load.lines) {
        if (load.count("select count(*) from PT_SUB where MASTERBILLID = ? and PROD_ID = ? "
                       "and REMARK is not distinct from ?",
                       {big5(line.number), big5(product), Load::text(line.remark)}) != 1 &&
            ++missing <= 5)
            ADD_FAILURE() << "line " << product.toStdString() << " saved in " << line.number.toStdString()
                          << " is not there" << load.whereIs(product);
    }
    // Expects the PUT_IT of the last post that changed the header, so a later post of lines alone
    // must not have put an older value back.
    for (const auto& [n, place] : load.headers)
        EXPECT_EQ(load.count("select count(*) from PT_MASTER where MASTERBILLID = ? and PUT_IT is not distinct from ?",
                             {big5(n), Load::text(place)}),
                  1)
            << n.toStdString();
}

