#include "WidgetTodoSnapshotStore.h"

#include <gtest/gtest.h>

TEST(WidgetTodoSnapshotStore, KeepsNothing)
{
    // Given a snapshot saved and then deleted, load finds no snapshot at any point.
    const TodoItem item({.id = QUuid::createUuid(), .title = QStringLiteral("a"), .createdAt = 1.0});
    WidgetTodoSnapshotStore::save({item}, 2.0);
    EXPECT_EQ(WidgetTodoSnapshotStore::load(), std::nullopt);
    WidgetTodoSnapshotStore::deleteSnapshot();
    EXPECT_EQ(WidgetTodoSnapshotStore::load(), std::nullopt);
}
