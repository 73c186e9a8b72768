/*
 * Turns a window's permission row into a number: one function fills the table from its file, the
 * other compares names row by row as Big5 bytes and reads the asked column as an integer.
 */
#include "forms/base/permissions.h"

#include "data/errors.h"
#include "data/textcodec.h"
#include "data/cds/datasetfile.h"


namespace varnok::forms {

void loadPermissionTable(data::ClientDataSet& table, const std::string& path)
{
    cds::loadClientDataSetFile(table, path);
}

int permissionValue(const data::ClientDataSet& table, const QString& formName, const QString& right)
{
    if (!table.active())
        throw data::DataSetError(table.name(), data::msg::closed());
    const data::Field& nameField = table.fieldByName(QStringLiteral("Form_name"));
    std::string key = data::toBig5(formName);
    for (int row = 0; row < table.recordCount(); ++row) {
        const data::Value& v = table.cell(row, nameField.index());
        if (!v.isText() || v.bytes() != key)
            continue;
        const data::Field& rightField = table.fieldByName(right);
        const data::Value& granted = table.cell(row, rightField.index());
        if (granted.isText()) {
            // Text " 1 " gives 1 and blank text gives 0, but text that is no integer throws, so a
            // damaged entry is not taken for a missing right.
            QString text = data::fromBig5(granted.bytes()).trimmed();
            if (text.isEmpty())
                return 0;
            bool ok = false;
            int n = text.toInt(&ok);
            if (!ok)
                throw data::DataSetError(data::msg::invalidInteger(text));
            return n;
        }
        return static_cast<int>(granted.toInt());
    }
    return 0;
}

} // namespace varnok::forms
