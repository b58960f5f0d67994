#pragma once

#include <QString>

#include <stdexcept>

// A stored or transmitted todo document that cannot be read or written.
class TodoCodingError : public std::runtime_error
{
public:
    explicit TodoCodingError(const QString &message) : std::runtime_error(message.toStdString()) {}
};
