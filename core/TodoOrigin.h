#pragma once

#include <QString>

// Who created a todo: an open tag, any text is a valid origin.
struct TodoOrigin {
    QString rawValue;

    static TodoOrigin manual() { return {QStringLiteral("manual")}; }
    static TodoOrigin assistant() { return {QStringLiteral("assistant")}; }
    // Given to stored records that carry no origin.
    static TodoOrigin migration() { return {QStringLiteral("migration")}; }

    friend bool operator==(const TodoOrigin &, const TodoOrigin &) = default;
};
