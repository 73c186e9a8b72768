/*
 * Converts between the values a dataset holds and the text, integers and doubles its callers use.
 * Reads fetch the current record's value through the dataset and decode or parse it on the way
 * out. Each typed setter wraps its argument in a Value and passes it to setValue, which brings it
 * to the field's kind before handing it to the dataset. Text travels as Big5 bytes and is decoded
 * where it is shown or parsed.
 */
#include "data/field.h"

#include "data/clientdataset.h"
#include "data/errors.h"
#include "data/textcodec.h"

#include <cmath>

namespace varnok::data {

namespace {

// Text typed for a number field: empty is null, anything else must read as a number.
template <typename Parse>
Value parseNumber(const Value& text, Parse parse, QString (*refusal)(const QString&))
{
    // Trimming comes before the empty test, so text of blanks alone also becomes null.
    QString t = fromBig5(text.bytes()).trimmed();
    if (t.isEmpty())
        return Value();
    bool ok = false;
    Value v = parse(t, &ok);
    if (!ok)
        throw DataSetError(refusal(t));
    return v;
}

} // namespace

Field::Field(ClientDataSet& dataSet, FieldDef def, int index)
    : dataSet_(&dataSet)
    , def_(std::move(def))
    , index_(index)
{
}

int Field::displayWidth() const
{
    if (def_.displayWidth > 0)
        return def_.displayWidth;
    switch (def_.kind) {
    case FieldKind::Text:
        return def_.size;
    case FieldKind::Integer:
        return 10;
    case FieldKind::Float:
        return 15;
    }
    return 10;
}

Value Field::value() const
{
    return dataSet_->fieldValue(*this);
}

QString Field::formatNumber(double v)
{
    // Whole numbers below 1e15 go through an integer, which keeps the exponent away: 1234.0 gives
    // "1234". The bound also keeps the cast within qlonglong. Other values get 15 significant
    // digits, so 0.1 + 0.2 shows as "0.3".
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<qlonglong>(v));
    return QString::number(v, 'g', 15);
}

QString Field::asString() const
{
    return textOf(dataSet_->fieldValue(*this));
}

QString Field::textOf(const Value& v)
{
    switch (v.kind()) {
    case Value::Kind::Null:
        return {};
    case Value::Kind::Text:
        return fromBig5(v.bytes());
    case Value::Kind::Integer:
        return QString::number(v.toInt());
    case Value::Kind::Float:
        return formatNumber(v.toDouble());
    }
    return {};
}

std::int64_t Field::asInteger() const
{
    const Value& v = dataSet_->fieldValue(*this);
    if (v.isText()) {
        QString text = fromBig5(v.bytes());
        bool ok = false;
        qlonglong n = text.trimmed().toLongLong(&ok);
        // Blank text passes as 0, the result toLongLong leaves when it fails. Other text must be a
        // whole number: "12.5" throws here.
        if (!ok && !text.trimmed().isEmpty())
            throw DataSetError(msg::invalidInteger(text));
        return n;
    }
    return v.toInt();
}

double Field::asFloat() const
{
    const Value& v = dataSet_->fieldValue(*this);
    if (v.isText()) {
        QString text = fromBig5(v.bytes());
        bool ok = false;
        double d = text.trimmed().toDouble(&ok);
        // As in asInteger, blank text reads as 0 and other text that does not parse throws.
        if (!ok && !text.trimmed().isEmpty())
            throw DataSetError(msg::invalidFloat(text));
        return d;
    }
    return v.toDouble();
}

void Field::setValue(Value stored)
{
    switch (def_.kind) {
    case FieldKind::Text:
        if (stored.isNumber()) {
            QString text = stored.kind() == Value::Kind::Integer ? QString::number(stored.toInt())
                                                                  : formatNumber(stored.toDouble());
            stored = Value::fromBytes(toBig5(text));
        }
        // Runs after the number conversion, so digits are held to the width too. A size of 0 sets
        // no limit.
        if (stored.isText() && def_.size > 0 && stored.bytes().size() > static_cast<std::size_t>(def_.size))
            stored = Value::fromBytes(TextCodec::big5().fit(stored.bytes(), static_cast<std::size_t>(def_.size)));
        break;
    case FieldKind::Integer:
        // Text must be a whole number, so "12.5" is refused, while a Float value of 12.5 is
        // converted by Value::toInt without a refusal.
        if (stored.isText())
            stored = parseNumber(stored, [](const QString& t, bool* ok) { return Value::fromInt(t.toLongLong(ok)); },
                                 msg::invalidInteger);
        else if (stored.kind() == Value::Kind::Float)
            stored = Value::fromInt(stored.toInt());
        break;
    case FieldKind::Float:
        if (stored.isText())
            stored = parseNumber(stored, [](const QString& t, bool* ok) { return Value::fromDouble(t.toDouble(ok)); },
                                 msg::invalidFloat);
        else if (stored.kind() == Value::Kind::Integer)
            stored = Value::fromDouble(static_cast<double>(stored.toInt()));
        break;
    }
    // Conversion is finished by now, so text that does not parse has thrown before the dataset is
    // asked to store anything.
    dataSet_->storeFieldValue(*this, std::move(stored));
}

void Field::setAsString(const QString& text)
{
    // Encodes even for a number field; parseNumber decodes the bytes again, so typed text and
    // stored bytes follow one path.
    setValue(Value::fromBytes(toBig5(text)));
}

void Field::setAsBytes(std::string_view bytes)
{
    setValue(Value::fromBytes(bytes));
}

void Field::setAsInteger(std::int64_t v)
{
    setValue(Value::fromInt(v));
}

void Field::setAsFloat(double v)
{
    setValue(Value::fromDouble(v));
}

} // namespace varnok::data
