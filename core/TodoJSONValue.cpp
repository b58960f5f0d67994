#include "TodoJSONValue.h"

#include "TodoCodingError.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <bit>
#include <cstdint>

TodoJSONValue TodoJSONValue::fromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null: return {};
    case QJsonValue::Bool: return json.toBool();
    case QJsonValue::Double: return json.toDouble();
    case QJsonValue::String: return json.toString();
    case QJsonValue::Array: {
        Array values;
        for (const QJsonValue &element : json.toArray())
            values.append(fromJson(element));
        return values;
    }
    case QJsonValue::Object: {
        Object values;
        const QJsonObject object = json.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            values.insert(it.key(), fromJson(it.value()));
        return values;
    }
    case QJsonValue::Undefined: break;
    }
    throw TodoCodingError(QStringLiteral("Unsupported JSON value"));
}

int TodoJSONValue::depth() const
{
    int deepest = 0;
    if (const Array *values = array()) {
        for (const TodoJSONValue &element : *values)
            deepest = std::max(deepest, element.depth());
    } else if (const Object *values = object()) {
        for (const TodoJSONValue &element : *values)
            deepest = std::max(deepest, element.depth());
    } else {
        return 0;
    }
    return deepest + 1;
}

QJsonValue TodoJSONValue::toJson() const
{
    switch (kind()) {
    case Kind::string: return *string();
    case Kind::number: return *number();
    case Kind::boolean: return *boolean();
    case Kind::array: {
        QJsonArray values;
        for (const TodoJSONValue &element : *array())
            values.append(element.toJson());
        return values;
    }
    case Kind::object: {
        QJsonObject values;
        for (auto it = object()->begin(); it != object()->end(); ++it)
            values.insert(it.key(), it.value().toJson());
        return values;
    }
    case Kind::null: break;
    }
    return QJsonValue(QJsonValue::Null);
}

bool operator==(const TodoJSONValue &a, const TodoJSONValue &b)
{
    if (const double *number = a.number()) {
        const double *other = b.number();
        return other && std::bit_cast<std::uint64_t>(*number) == std::bit_cast<std::uint64_t>(*other);
    }
    return a.m_value == b.m_value;
}

const TodoJSONValue *TodoJSONValue::member(const QString &key) const
{
    const Object *members = object();
    if (!members)
        return nullptr;
    const auto found = members->constFind(key);
    return found == members->cend() ? nullptr : &*found;
}
