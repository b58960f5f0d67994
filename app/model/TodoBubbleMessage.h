#pragma once

#include <QString>

// The speech bubble's text in three runs; the bubble highlights `emphasis`.
struct TodoBubbleMessage {
    QString leading;
    QString emphasis;
    QString trailing;

    QString text() const { return leading + emphasis + trailing; }

    friend bool operator==(const TodoBubbleMessage &, const TodoBubbleMessage &) = default;
};
