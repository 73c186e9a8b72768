#pragma once

// What an import leaves in the host folder for the count window.

#include "data/cds/packet.h"
#include "terminal/upload.h"

#include <string>
#include <vector>

namespace varnok::terminal {

class TakenLog;

/// The counted records: text fields PROD_ID (20), PUT_ID (10) and every further column of the
/// uploads, one record per taken line, the uploads in order and each in file order; Big5 text.
cds::Packet recordsPacket(const std::vector<Upload>& uploads);

/// The lines not taken, tab-separated UTF-8 with a header line, for a person or a script.
QByteArray rejectsReport(const std::vector<Upload>& uploads);
/// Writes the report to kRejectsFile of the host folder; a failure is not worth losing an import.
void writeRejectsReport(const std::string& hostFolder, const std::vector<Upload>& uploads);

/// Writes temppdt.dat and records the uploads as taken: both happen or neither does (as far as
/// the file system allows). Throws the writer's error naming the file.
void commitImport(const std::string& hostFolder, const std::vector<Upload>& uploads, TakenLog& log);

} // namespace varnok::terminal
