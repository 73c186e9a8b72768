#pragma once

#include "data/clientdataset.h"

#include <QString>

#include <string>

namespace varnok::forms {

/// Loads the permission table (a client-dataset file) into `table`, replacing what it held.
/// A missing or unreadable file fails with the error that the file cannot be opened.
void loadPermissionTable(data::ClientDataSet& table, const std::string& path);

/// The value of column `right` in the first row whose Form_name is exactly `formName`, read
/// as an integer; 0 when no row matches. Only 1 grants a right.
int permissionValue(const data::ClientDataSet& table, const QString& formName, const QString& right);

} // namespace varnok::forms
