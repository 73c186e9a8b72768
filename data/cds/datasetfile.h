#pragma once

#include "data/clientdataset.h"

#include <string>

namespace varnok::cds {

/// Loads a client-dataset file (binary or XML form) into `ds`, replacing its fields and rows,
/// and opens it on the first row. The file's text is taken in the code page its locale names,
/// Big5 when it names none. Throws the file's error (cannot be opened, not a client dataset
/// file) naming the file.
void loadClientDataSetFile(data::ClientDataSet& ds, const std::string& path);

} // namespace varnok::cds
