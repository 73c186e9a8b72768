#pragma once

#include "data/cds/packet.h"

#include "data/field.h"
#include "data/textcodec.h"
#include "data/value.h"

#include <QString>

namespace varnok::cds {

/// A cell as a person reads it: text decoded from the file's code page; numbers in their
/// shortest exact form; booleans "True"/"False"; dates "YYYY/MM/DD", times "hh:mm:ss",
/// timestamps "YYYY/MM/DD hh:mm:ss" (both with ".mmm" when there are milliseconds); bytes in
/// hexadecimal; a nested table as "(N rows)"; null as the empty text.
QString cellToText(const Cell& cell, const data::TextCodec& fileCodec);

/// A cell as the dataset layer holds it. Text becomes code page 950 bytes (recoded when the
/// file's code page is another); whole numbers and booleans (0/1) Integer; doubles Float; BCD
/// Integer when it has no decimals and fits, else Float; dates "YYYY/MM/DD" and timestamps
/// "YYYY/MM/DD hh:mm:ss" as text; bytes as they are; a nested table null.
data::Value toValue(const Cell& cell, const data::TextCodec& fileCodec);

/// The reverse, for writing our own files: `value` (text in code page 950) as a cell of
/// `field`. Text is recoded into the file's code page and cut to the field's width at the last
/// whole character; text given for a number or date field is parsed (empty text is null).
/// std::invalid_argument naming the field when the value cannot be one of the field's.
Cell fromValue(const data::Value& value, const Field& field, const data::TextCodec& fileCodec);

/// How the dataset layer declares the field: text of its width, Integer, or Float.
data::FieldDef toFieldDef(const Field& field, const data::TextCodec& fileCodec);

} // namespace varnok::cds
