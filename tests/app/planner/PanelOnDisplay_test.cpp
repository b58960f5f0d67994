#include "DesktopProgramOnDisplay.h"

using namespace std::chrono_literals;
using namespace DisplayTest;

// The planner panel on a real X display, driven with real clicks and keys
// (see DesktopProgramOnDisplay.h).
namespace {

const QString panelTitle = QStringLiteral("Zedazur 플래너");
// Beside the widget in its launch corner: right edges aligned, bottom 58
// points below the widget's top.
const QRect expectedPanel(1920 - 24 - 342, 1080 - 24 - 240 + 58 - 536, 342, 536);

class PanelOnDisplayTest : public DesktopProgramOnDisplayTest
{
protected:
    // Undated general todos: the editor saves them without touching a day.
    void seedTodos(TodoStore &store) override
    {
        for (const char *title : {"보고서 쓰기", "장보기", "운동"})
            store.add(QString::fromUtf8(title), TodoCategory::general, std::nullopt, std::nullopt, 30,
                      TodoOrigin::manual());
    }

    QList<TodoItem> fileTodos() const { return FileTodoRepository(folder.todoFile()).load(); }

    void tapCharacter()
    {
        const QPoint origin = widgetWindow()->geometry.topLeft();
        click(origin + QPoint(130, 160));
    }

    std::optional<XWindow> panel() { return viewableWindow(panelTitle); }

    void openPanel()
    {
        tapCharacter();
        ASSERT_TRUE(waitFor([&] { return panel().has_value(); }, 10s)) << "no panel appeared";
        // The first frame, with the list laid out.
        processEventsUntil([] { return false; }, 500ms);
    }

    // The hearts of the list, top to bottom: runs of rows in the panel's
    // left strip painted in the blossom accent, below the tabs.
    QList<QPoint> heartCentres()
    {
        const QRect frame = panel()->geometry;
        const QImage shot = screenshot();
        // The outline is thinner than a pixel in places: any clearly pink
        // pixel counts (the accent (240, 115, 161) blended with white).
        const auto isAccent = [](QRgb pixel) {
            return qRed(pixel) > 200 && qRed(pixel) - qGreen(pixel) > 50 && qBlue(pixel) - qGreen(pixel) > 20;
        };
        QList<QPoint> centres;
        int runStart = -1;
        for (int y = frame.top() + 60; y < frame.bottom(); ++y) {
            bool painted = false;
            for (int x = frame.left() + 10; x < frame.left() + 40 && !painted; ++x)
                painted = isAccent(shot.pixel(x, y));
            if (painted && runStart < 0)
                runStart = y;
            if (!painted && runStart >= 0) {
                if (y - runStart >= 8)
                    centres.append(QPoint(frame.left() + 25, (runStart + y) / 2));
                runStart = -1;
            }
        }
        return centres;
    }

    std::optional<TodoItem> fileTodo(const QString &title)
    {
        for (const TodoItem &item : fileTodos()) {
            if (item.title == title)
                return item;
        }
        return std::nullopt;
    }
};

TEST_F(PanelOnDisplayTest, CharacterClickOpensThePanelBesideTheWidgetAndAgainHidesIt)
{
    // Given the widget, clicking the character opens the 342 × 536 panel beside it; clicking again hides it.
    openPanel();
    EXPECT_EQ(panel()->geometry, expectedPanel);
    tapCharacter();
    EXPECT_TRUE(waitFor([&] { return !panel().has_value(); }, 5s));
    tapCharacter();
    EXPECT_TRUE(waitFor([&] { return panel().has_value(); }, 5s));
    EXPECT_EQ(panel()->geometry, expectedPanel);
}

TEST_F(PanelOnDisplayTest, TypingAndReturnAddsTodosOneAfterAnother)
{
    // Given the opened panel, typed titles each followed by Return are added to the file, the field cleared in between.
    openPanel();
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                        QStringLiteral("Buy milk")});
    key(QStringLiteral("Return"));
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                        QStringLiteral("Call home")});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return fileTodos().size() == 5; }, 5s)) << titles(fileTodos()).join(u',').toStdString();
    const QStringList stored = titles(fileTodos());
    EXPECT_TRUE(stored.contains(QStringLiteral("Buy milk")));
    EXPECT_TRUE(stored.contains(QStringLiteral("Call home")));
    EXPECT_EQ(fileTodo(QStringLiteral("Call home"))->category, TodoCategory::general);
}

TEST_F(PanelOnDisplayTest, HeartClickCompletesInTheFile)
{
    // Given the list, clicking the first heart completes the first todo in the file.
    openPanel();
    const QList<QPoint> hearts = heartCentres();
    ASSERT_GE(hearts.size(), 3);
    click(hearts.first());
    ASSERT_TRUE(waitFor([&] { return fileTodo(QStringLiteral("보고서 쓰기"))->isCompleted; }, 5s));
    EXPECT_FALSE(fileTodo(QStringLiteral("장보기"))->isCompleted);
    EXPECT_FALSE(fileTodo(QStringLiteral("운동"))->isCompleted);
}

TEST_F(PanelOnDisplayTest, EditorChangesOnlyThePriority)
{
    // Given a click on a title, the editor opens over the panel; raising the priority and saving changes only that field.
    openPanel();
    const TodoItem before = *fileTodo(QStringLiteral("장보기"));
    const QList<QPoint> hearts = heartCentres();
    ASSERT_GE(hearts.size(), 3);
    click(hearts[1] + QPoint(70, 0));
    ASSERT_TRUE(waitFor([&] { return viewableWindow(QStringLiteral("할 일 편집")).has_value(); }, 5s));
    EXPECT_TRUE(panel().has_value()) << "the panel stays open under its sheet";
    // Title, project, then the priority's segments; Right picks the next one.
    key(QStringLiteral("Tab Tab Right Return"));
    ASSERT_TRUE(waitFor([&] { return fileTodo(QStringLiteral("장보기"))->priority == TodoPriority::high; }, 5s));
    TodoItem expected = before;
    expected.priority = TodoPriority::high;
    const TodoItem after = *fileTodo(QStringLiteral("장보기"));
    expected.updatedAt = after.updatedAt;
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(waitFor([&] { return !viewableWindow(QStringLiteral("할 일 편집")).has_value(); }, 5s));
    EXPECT_TRUE(panel().has_value());
}

TEST_F(PanelOnDisplayTest, WeekSectionHoldsTheRightAndBottomEdges)
{
    // Given the open list panel, switching to 주간 makes it 820 × 330 with the same right and bottom edges.
    openPanel();
    key(QStringLiteral("ctrl+3"));
    ASSERT_TRUE(waitFor([&] { return panel() && panel()->geometry.width() == 820; }, 5s));
    const QRect week = panel()->geometry;
    EXPECT_EQ(week.size(), QSize(820, 330));
    EXPECT_EQ(week.right(), expectedPanel.right());
    EXPECT_EQ(week.bottom(), expectedPanel.bottom());
}

TEST_F(PanelOnDisplayTest, EscapeClosesTheEditorFirstThenThePanel)
{
    // Given the editor open over the panel, Escape closes only the editor; a second Escape hides the panel.
    openPanel();
    const QList<QPoint> hearts = heartCentres();
    ASSERT_GE(hearts.size(), 1);
    click(hearts.first() + QPoint(70, 0));
    ASSERT_TRUE(waitFor([&] { return viewableWindow(QStringLiteral("할 일 편집")).has_value(); }, 5s));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitFor([&] { return !viewableWindow(QStringLiteral("할 일 편집")).has_value(); }, 5s));
    processEventsUntil([] { return false; }, 300ms);
    EXPECT_TRUE(panel().has_value());
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !panel().has_value(); }, 5s));
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
