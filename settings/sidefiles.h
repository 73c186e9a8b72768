#pragma once

// The files the module finds in the host folder (see hostfolder.h), named in one place. The
// driver library and the report program keep their Windows stems with this platform's own
// suffixes: a shared library ends in .so, a program has none.

namespace varnok::settings {

/// Workstation settings (INI): who is signed in, this store, the default warehouse.
inline constexpr char kWorkstationSettingsFile[] = "Halvane.ini";
/// Permission table, a client dataset file.
inline constexpr char kPermissionTableFile[] = "Power.dat";
/// Settings the module writes for the count-terminal driver (INI).
inline constexpr char kTerminalSettingsFile[] = "PT600.ini";
/// Counted records the count-terminal driver leaves, a client dataset file.
inline constexpr char kTerminalRecordsFile[] = "temppdt.dat";
/// The lines the count-terminal driver's last import left out (tab-separated UTF-8, a header
/// line first).
inline constexpr char kTerminalRejectsFile[] = "pt600-rejects.txt";
/// The digests of the uploads the count-terminal driver took already (text, one a line).
inline constexpr char kTerminalTakenLogFile[] = "pt600-taken.txt";
/// The count-terminal driver library.
inline constexpr char kTerminalDriverLibrary[] = "PT600Dll.so";
/// The report program.
inline constexpr char kReportProgram[] = "RptDlg";

} // namespace varnok::settings
