/*
 * Merges the parsed uploads into one packet of Big5 text and lists the refused lines as
 * tab-separated text. commitImport ties this together, and its order matters: the packet is built
 * first, then the taken log is written, then the records file, and the rejects report comes last.
 * An error while building the packet or writing the log leaves the records file untouched, and an
 * error while writing the records rolls the log back.
 */
#include "terminal/records.h"

#include "data/cds/io.h"
#include "base/files.h"
#include "data/textcodec.h"
#include "settings/sidefiles.h"
#include "terminal/settings.h"
#include "terminal/takenlog.h"

#include <algorithm>

namespace varnok::terminal {
namespace {

// A further column of the merged file; the width is the longest cell in bytes and starts at 1, so
// a column whose cells are all empty still has a usable width.
struct Column {
    QString name;
    std::size_t width = 1;
};

} // namespace

// Works in two passes, because a field's width must be known before the fields are declared. With
// uploads of PROD_ID,QTY and PUT_ID,PROD_ID,QTY,SCAN_TIME, extra becomes QTY, SCAN_TIME and
// placeOf becomes {-1,2} and {-1,-1,2,3}.
cds::Packet recordsPacket(const std::vector<Upload>& uploads)
{
    // Uploads may differ in their further columns: the file gets each once, in the order
    // first seen; a record without it holds null there.
    std::vector<Column> extra;
    std::vector<std::vector<int>> placeOf; // per upload: its column -> field, -1 for ids
    std::size_t total = 0;
    for (const Upload& u : uploads) {
        std::vector<int> place(u.columns.size(), -1);
        for (std::size_t c = 0; c < u.columns.size(); ++c) {
            if (static_cast<int>(c) == u.productColumn || static_cast<int>(c) == u.locationColumn)
                continue;
            auto it = std::find_if(extra.begin(), extra.end(), [&](const Column& e) {
                return e.name.compare(u.columns[c], Qt::CaseInsensitive) == 0;
            });
            if (it == extra.end())
                it = extra.insert(extra.end(), Column{u.columns[c]});
            // Fields 0 and 1 belong to the product and the location, so further columns start at
            // 2.
            place[c] = static_cast<int>(2 + (it - extra.begin()));
            for (const Record& r : u.records)
                it->width = std::max(it->width, r.cells[c].size());
        }
        placeOf.push_back(std::move(place));
        total += u.records.size();
    }

    cds::Packet p;
    p.lcid = cds::lcidForCodePage(950);
    p.fields.push_back(cds::Field::text(kProductColumn, static_cast<int>(kProductIdBytes)));
    p.fields.push_back(cds::Field::text(kLocationColumn, static_cast<int>(kLocationBytes)));
    for (const Column& e : extra)
        p.fields.push_back(cds::Field::text(data::toBig5(e.name), static_cast<int>(e.width)));

    p.rows.reserve(total);
    for (std::size_t i = 0; i < uploads.size(); ++i) {
        const Upload& u = uploads[i];
        for (const Record& r : u.records) {
            cds::Row row(p.fields.size());
            row[0] = cds::Cell::text(std::string(u.cell(r, u.productColumn)));
            // An upload without a location column gets empty text here, since Upload::cell returns
            // an empty view for a negative column.
            row[1] = cds::Cell::text(std::string(u.cell(r, u.locationColumn)));
            for (std::size_t c = 0; c < r.cells.size(); ++c) {
                int f = placeOf[i][c];
                if (f >= 0)
                    row[static_cast<std::size_t>(f)] = cds::Cell::text(r.cells[c]);
            }
            p.rows.push_back(std::move(row));
        }
    }
    return p;
}

QByteArray rejectsReport(const std::vector<Upload>& uploads)
{
    QByteArray out = QStringLiteral("檔案\t行號\t原因\t內容\n").toUtf8();
    for (const Upload& u : uploads) {
        // A tab or line break in the path would shift the report's columns; displayText has
        // already replaced those in the refused line itself.
        const QByteArray file = u.path.toUtf8().replace('\t', ' ').replace('\n', ' ');
        for (const Reject& r : u.rejects)
            out += file + '\t' + QByteArray::number(r.line) + '\t' + r.reason.toUtf8() + '\t' + r.text.toUtf8() + '\n';
        // The list of rejects is capped while rejectCount goes on counting: 12 refused with 10
        // listed reports 2 more.
        if (u.rejectCount > u.rejects.size())
            out += file + "\t-\t" + QStringLiteral("另有 %1 行無法取用，未列出").arg(u.rejectCount - u.rejects.size()).toUtf8() + "\t\n";
    }
    return out;
}

void writeRejectsReport(const std::string& hostFolder, const std::vector<Upload>& uploads)
{
    const QByteArray bytes = rejectsReport(uploads);
    (void)base::replaceFile(hostFolder + kRejectsFile,
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void commitImport(const std::string& hostFolder, const std::vector<Upload>& uploads, TakenLog& log)
{
    const cds::Packet packet = recordsPacket(uploads);
    // Recorded first and put back when the records cannot be written: an upload counts as
    // taken exactly when its records reached the count window's file.
    log.add(uploads);
    try {
        cds::writeBinaryFile(packet, hostFolder + settings::kTerminalRecordsFile);
    } catch (...) {
        // An error from undo() is dropped so that the caller gets the writer's error, which the
        // throw below passes on.
        try {
            log.undo();
        } catch (...) {
        }
        throw;
    }
    writeRejectsReport(hostFolder, uploads);
}

} // namespace varnok::terminal
