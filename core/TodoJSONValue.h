#pragma once

#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>

#include <variant>

// Any JSON value; carries the keys of a stored todo that this program does
// not know so that they survive a read-modify-write cycle.
class TodoJSONValue
{
public:
    using Array = QList<TodoJSONValue>;
    using Object = QMap<QString, TodoJSONValue>;
    struct Null {
        friend bool operator==(Null, Null) { return true; }
    };
    enum class Kind { string, number, boolean, array, object, null };

    TodoJSONValue() : m_value(Null{}) {}
    TodoJSONValue(QString value) : m_value(std::move(value)) {}
    TodoJSONValue(const char *value) : m_value(QString::fromUtf8(value)) {}
    TodoJSONValue(double value) : m_value(value) {}
    TodoJSONValue(bool value) : m_value(value) {}
    TodoJSONValue(Array value) : m_value(std::move(value)) {}
    TodoJSONValue(Object value) : m_value(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    const QString *string() const { return std::get_if<QString>(&m_value); }
    const double *number() const { return std::get_if<double>(&m_value); }
    const bool *boolean() const { return std::get_if<bool>(&m_value); }
    const Array *array() const { return std::get_if<Array>(&m_value); }
    const Object *object() const { return std::get_if<Object>(&m_value); }
    bool isNull() const { return kind() == Kind::null; }
    // The value stored under `key` when this is an object that has it, else
    // null (a pointer into this value, unlike Object::value()'s copy).
    const TodoJSONValue *member(const QString &key) const;
    // How deep arrays and objects nest in it: 0 for a scalar, 1 for "[]".
    int depth() const;

    // Throws TodoCodingError("Unsupported JSON value") for an undefined value.
    static TodoJSONValue fromJson(const QJsonValue &json);
    QJsonValue toJson() const;

    // Numbers compare by bit pattern, as they are written: every value
    // equals itself, and -0 differs from 0.
    friend bool operator==(const TodoJSONValue &, const TodoJSONValue &);

private:
    // Alternatives in the order of Kind.
    std::variant<QString, double, bool, Array, Object, Null> m_value;
};
