/*
 * Turns a packet file into the fields and rows of a dataset, converting each field and cell before
 * handing the finished vectors over in one call.
 */
#include "data/cds/datasetfile.h"

#include "data/cds/convert.h"
#include "data/cds/io.h"

namespace varnok::cds {

void loadClientDataSetFile(data::ClientDataSet& ds, const std::string& path)
{
    // Reading and converting finish before ds is touched, so an exception from them leaves it
    // unchanged.
    cds::Packet packet = cds::readPacketFile(path);
    data::TextCodec codec(cds::textCodePage(packet, 950));
    std::vector<data::FieldDef> defs;
    defs.reserve(packet.fields.size());
    for (const cds::Field& f : packet.fields)
        defs.push_back(cds::toFieldDef(f, codec));
    std::vector<std::vector<data::Value>> rows;
    rows.reserve(packet.rows.size());
    for (const cds::Row& r : packet.rows) {
        std::vector<data::Value> values;
        values.reserve(r.size());
        for (const cds::Cell& c : r)
            values.push_back(cds::toValue(c, codec));
        rows.push_back(std::move(values));
    }
    ds.loadData(std::move(defs), std::move(rows));
}

} // namespace varnok::cds
