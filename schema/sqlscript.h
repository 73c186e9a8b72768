#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnok::schema {

/// Splits an isql-style script into its statements, without their terminators and comments.
///
/// Statements end with ";" until `SET TERM <new> <old>` changes the terminator, so a script can
/// hold triggers and procedures whose bodies contain ";". Terminators inside 'strings',
/// "quoted names", -- line comments and /* block comments */ do not count. A last statement
/// without a terminator is kept. Throws std::invalid_argument for a string, quoted name or
/// comment that does not end, naming its line.
std::vector<std::string> splitStatements(std::string_view script);

} // namespace varnok::schema
