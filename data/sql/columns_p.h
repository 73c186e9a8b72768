/*
 * Turns the description of a server column into the description of a dataset field, choosing kind
 * and size by the column's type code. SqlProvider::run calls it for each column of a prepared
 * statement, before the first row is read.
 */
#pragma once

// Private to the SQL layer: how a server column becomes a field.

#include "data/firebird/statement.h"
#include "data/provider.h"

#include <QString>

namespace varnok::data::detail {

inline ColumnInfo toColumnInfo(const fb::Column& c)
{
    // Type codes of the Firebird API (ibase.h), without the null bit.
    enum : unsigned {
        Varying = 448, Text = 452, Double = 480, Float = 482, Long = 496, Short = 500, Timestamp = 510,
        Blob = 520, DFloat = 530, Time = 560, Date = 570, Int64 = 580, Int128 = 32752, Boolean = 32764,
    };
    ColumnInfo info;
    // The alias from the select list wins; the column's own name serves only when there is none.
    info.name = QString::fromUtf8(c.alias.empty() ? c.name : c.alias);
    switch (c.sqlType) {
    case Varying:
    case Text:
        info.kind = FieldKind::Text;
        info.size = static_cast<int>(c.length);
        break;
    case Short:
    case Long:
    case Int64:
        // A NUMERIC is stored as a scaled integer: 12.34 with scale -2 arrives as 1234, so any
        // scale but 0 makes it a Float.
        info.kind = c.scale == 0 ? FieldKind::Integer : FieldKind::Float;
        break;
    case Boolean:
        info.kind = FieldKind::Integer;
        break;
    case Double:
    case Float:
    case DFloat:
    case Int128:
        info.kind = FieldKind::Float;
        break;
    case Date:
        // Dates and times set only the size; the kind stays what ColumnInfo starts with.
        info.size = 10;
        break;
    case Time:
        info.size = 8;
        break;
    case Timestamp:
        info.size = 19;
        break;
    case Blob:
    default:
        info.kind = FieldKind::Text;
        break;
    }
    return info;
}

} // namespace varnok::data::detail
