// Taking the products recorded by a count terminal into the current document.
#include "documents/count/countdocuments.h"

#include "data/cds/datasetfile.h"
#include "data/textcodec.h"
#include "documents/core/terminal.h"

namespace varnok::documents {
namespace {

data::Value asText(const data::Field& f)
{
    data::Value v = f.value();
    if (v.isText())
        return v;
    return data::Value::fromBytes(data::toBig5(f.asString()));
}

} // namespace

void CountDocuments::importTerminalRecords(const std::string& recordsPath,
                                           const std::function<void(std::size_t done, std::size_t total)>& progress)
{
    if (!anythingAt(recordsPath))
        return;
    cds::loadClientDataSetFile(ClientDataSet1, recordsPath);
    ClientDataSet1.first();

    if (CDS_PTMaster.state() == data::DataSetState::Insert) {
        // The first record's location; empty when the file holds none.
        data::Value put = asText(ClientDataSet1.fieldByName(QStringLiteral("PUT_ID")));
        CDS_PTMaster.fieldByName(QStringLiteral("PUT_IT")).setValue(put);
    }

    data::Field& lineProduct = CDS_PTSUB.fieldByName(QStringLiteral("PROD_ID"));
    data::Field& linePlace = CDS_PTSUB.fieldByName(QStringLiteral("PUT_ID"));
    // The grid hears of the appended lines once, at the end, as the window shows them then.
    data::ControlsDisabled held(CDS_PTSUB);
    const auto records = static_cast<std::size_t>(ClientDataSet1.recordCount());
    std::size_t taken = 0;
    while (!ClientDataSet1.eof()) {
        if (progress && taken++ % 256 == 0)
            progress(taken - 1, records);
        data::Value product = asText(ClientDataSet1.fieldByName(QStringLiteral("PROD_ID")));
        // The lookup first posts the line appended for an earlier record, so a product recorded
        // twice is found the second time.
        if (CDS_PTSUB.lookup(QStringLiteral("PROD_ID"), product, QStringLiteral("PROD_ID")).isNull()) {
            CDS_PTSUB.append();
            lineProduct.setValue(product);
            linePlace.setValue(asText(ClientDataSet1.fieldByName(QStringLiteral("PUT_ID"))));
        }
        ClientDataSet1.next();
    }
    if (progress)
        progress(records, records);
}

} // namespace varnok::documents
