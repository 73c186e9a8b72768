#pragma once

#include "data/value.h"

#include <QString>

#include <functional>

namespace varnok::data {

class ClientDataSet;

enum class FieldKind { Text, Integer, Float };

/// A persistent field: how a column is held and shown. Text widths count bytes of code page 950.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Text;
    int size = 0;          ///< bytes, text only
    bool required = false;
    QString label;         ///< empty: the name is shown
    int displayWidth = 0;  ///< characters; 0: the kind's default

    static FieldDef text(QString name, int size, QString label = {}, bool required = false)
    {
        return {std::move(name), FieldKind::Text, size, required, std::move(label), 0};
    }
    static FieldDef number(QString name, QString label = {})
    {
        return {std::move(name), FieldKind::Float, 0, false, std::move(label), 0};
    }
    static FieldDef integer(QString name, QString label = {})
    {
        return {std::move(name), FieldKind::Integer, 0, false, std::move(label), 0};
    }
};

/// One column of a dataset, reading and writing the dataset's current record.
///
/// Writing requires the dataset to be in edit or insert state. The validate handler runs before
/// the value is stored; while it runs, the field already reads the new value, and when it throws
/// the value is not stored.
class Field {
public:
    Field(ClientDataSet& dataSet, FieldDef def, int index);

    ClientDataSet& dataSet() const { return *dataSet_; }
    const FieldDef& def() const { return def_; }
    const QString& fieldName() const { return def_.name; }
    /// The label, or the name when the field has none.
    QString displayLabel() const { return def_.label.isEmpty() ? def_.name : def_.label; }
    FieldKind kind() const { return def_.kind; }
    int size() const { return def_.size; }
    bool required() const { return def_.required; }
    int index() const { return index_; }
    /// Characters a control shows by default: the text width, 10 for integers, 15 for numbers.
    int displayWidth() const;

    Value value() const;
    bool isNull() const { return value().isNull(); }
    /// Decoded text; numbers in their shortest decimal form; empty for null.
    QString asString() const;
    std::int64_t asInteger() const;
    double asFloat() const;

    void setValue(Value v);
    /// Text fields store the Big5 bytes cut to the width at a whole character; number fields
    /// parse the text (empty means null).
    void setAsString(const QString& text);
    void setAsBytes(std::string_view bytes);
    void setAsInteger(std::int64_t v);
    void setAsFloat(double v);
    void clear() { setValue(Value()); }

    /// Runs before a value is stored; may throw to refuse it.
    std::function<void(Field&)> onValidate;

    /// How a number is shown: up to 15 significant digits, no exponent for ordinary sizes.
    static QString formatNumber(double v);
    /// A value as a field shows it: decoded text, numbers formatted, empty for null.
    static QString textOf(const Value& v);

private:
    friend class ClientDataSet;
    ClientDataSet* dataSet_;
    FieldDef def_;
    int index_;
};

} // namespace varnok::data
