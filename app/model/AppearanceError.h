#pragma once

#include <QString>

#include <stdexcept>

// A character picture that cannot be used. what() is the user-facing Korean
// description in UTF-8, shown as it is by the settings screen.
class AppearanceError : public std::runtime_error
{
public:
    enum class Kind { unsupportedImage, foregroundNotFound, backgroundRemovalFailed };

    explicit AppearanceError(Kind kind);

    Kind kind() const { return m_kind; }
    QString localizedDescription() const { return QString::fromUtf8(what()); }
    static QString description(Kind kind);

private:
    Kind m_kind;
};
