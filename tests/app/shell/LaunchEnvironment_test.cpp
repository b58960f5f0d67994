#include "shell/LaunchEnvironment.h"

#include "AppTestSupport.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using LaunchEnvironment::LaunchOpening;

struct FlagCase {
    const char *name;
    std::optional<QByteArray> value;
    bool isOn;
};

const FlagCase flagCases[] = {
    {"absent", std::nullopt, false},
    {"one", QByteArray("1"), true},
    {"empty", QByteArray(""), false},
    {"zero", QByteArray("0"), false},
    {"word_true", QByteArray("true"), false},
    {"word_yes", QByteArray("yes"), false},
    {"leading_zero", QByteArray("01"), false},
    {"space_before", QByteArray(" 1"), false},
    {"space_after", QByteArray("1 "), false},
    {"newline_after", QByteArray("1\n"), false},
    {"two", QByteArray("2"), false},
};

struct FlagReader {
    const char *variable;
    bool (*read)();
};

const FlagReader flagReaders[] = {
    {"ZEDAZUR_DISABLE_EVENT_MONITORS", LaunchEnvironment::disablesEventMonitors},
    {"ZEDAZUR_DISABLE_GLOBAL_MONITOR", LaunchEnvironment::disablesGlobalMonitor},
    {"ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP", LaunchEnvironment::disablesMobileSyncBootstrap},
    {"ZEDAZUR_PREVIEW_EDIT_FIRST", LaunchEnvironment::previewEditsFirst},
    {"ZEDAZUR_OPEN_MENU_BAR_WEEK",
     [] { return LaunchEnvironment::launchOpening() == LaunchOpening::trayWeek; }},
    {"ZEDAZUR_OPEN_PANEL", [] { return LaunchEnvironment::launchOpening() == LaunchOpening::panel; }},
};

const char *const allFlagVariables[] = {
    "ZEDAZUR_DISABLE_EVENT_MONITORS", "ZEDAZUR_DISABLE_GLOBAL_MONITOR", "ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP",
    "ZEDAZUR_PREVIEW_EDIT_FIRST",     "ZEDAZUR_OPEN_MENU_BAR_WEEK",     "ZEDAZUR_OPEN_PANEL",
};

TEST(LaunchEnvironmentTest, EveryFlagIsOnOnlyForTheExactValueOne)
{
    // Given each flag alone set to each value, only "1" turns it on.
    for (const FlagReader &reader : flagReaders) {
        for (const FlagCase &row : flagCases) {
            ScopedEnvironment environment;
            for (const char *variable : allFlagVariables)
                environment.unset(variable);
            environment.set(reader.variable, row.value);
            EXPECT_EQ(reader.read(), row.isOn) << reader.variable << " row " << row.name;
        }
    }
}

TEST(LaunchEnvironmentTest, FlagsAreReadAtEachCall)
{
    // Given a flag that changes after a first read, the next read follows it.
    ScopedEnvironment environment;
    environment.set("ZEDAZUR_DISABLE_EVENT_MONITORS", QByteArray("1"));
    EXPECT_TRUE(LaunchEnvironment::disablesEventMonitors());
    environment.set("ZEDAZUR_DISABLE_EVENT_MONITORS", QByteArray("true"));
    EXPECT_FALSE(LaunchEnvironment::disablesEventMonitors());
}

TEST(LaunchEnvironmentTest, TrayWeekOpeningWinsOverThePanel)
{
    // Given the two opening flags in every combination, the week wins when both are on.
    struct Row {
        const char *name;
        std::optional<QByteArray> week;
        std::optional<QByteArray> panel;
        LaunchOpening expected;
    };
    const Row rows[] = {
        {"neither", std::nullopt, std::nullopt, LaunchOpening::none},
        {"week_only", QByteArray("1"), std::nullopt, LaunchOpening::trayWeek},
        {"panel_only", std::nullopt, QByteArray("1"), LaunchOpening::panel},
        {"both", QByteArray("1"), QByteArray("1"), LaunchOpening::trayWeek},
        {"week_not_exactly_one", QByteArray("true"), QByteArray("1"), LaunchOpening::panel},
        {"panel_not_exactly_one", std::nullopt, QByteArray("01"), LaunchOpening::none},
    };
    for (const Row &row : rows) {
        ScopedEnvironment environment;
        environment.set("ZEDAZUR_OPEN_MENU_BAR_WEEK", row.week);
        environment.set("ZEDAZUR_OPEN_PANEL", row.panel);
        EXPECT_EQ(LaunchEnvironment::launchOpening(), row.expected) << row.name;
    }
}

TEST(LaunchEnvironmentTest, PreviewSectionIsTakenAsDataWheneverSet)
{
    // Given the preview variable unset, set to a section, to other text and to nothing, its value is passed on as it is.
    struct Row {
        const char *name;
        std::optional<QByteArray> value;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"unset", std::nullopt, std::nullopt},
        {"section", QByteArray("week"), QStringLiteral("week")},
        {"other_text", QByteArray(" Week "), QStringLiteral(" Week ")},
        {"empty", QByteArray(""), QString()},
    };
    for (const Row &row : rows) {
        ScopedEnvironment environment;
        environment.set("ZEDAZUR_PREVIEW_SECTION", row.value);
        EXPECT_EQ(LaunchEnvironment::previewSection(), row.expected) << row.name;
    }
}

TEST(LaunchEnvironmentTest, DisplayChoice)
{
    // Given each combination of display variables, the program picks X (also on Wayland) or says there is no display.
    struct Row {
        const char *name;
        std::optional<QByteArray> platform;
        std::optional<QByteArray> display;
        std::optional<QByteArray> wayland;
        std::optional<QByteArray> expectedPlatform;
        std::optional<QString> expectedFailure;
    };
    const QString noDisplay = QStringLiteral("zedazur-app: no display found; run it under Xvfb, e.g. xvfb-run -a zedazur-app");
    const QString noXWayland = QStringLiteral("zedazur-app: no X display found; on a Wayland session it needs XWayland "
                                              "(DISPLAY is not set), or run it under Xvfb, e.g. xvfb-run -a zedazur-app");
    const Row rows[] = {
        {"nothing", std::nullopt, std::nullopt, std::nullopt, std::nullopt, noDisplay},
        {"empty_values", QByteArray(""), QByteArray(""), QByteArray(""), std::nullopt, noDisplay},
        {"x11", std::nullopt, QByteArray(":0"), std::nullopt, QByteArray("xcb"), std::nullopt},
        {"wayland_with_xwayland", std::nullopt, QByteArray(":1"), QByteArray("wayland-0"), QByteArray("xcb"), std::nullopt},
        {"wayland_without_xwayland", std::nullopt, std::nullopt, QByteArray("wayland-0"), std::nullopt, noXWayland},
        {"platform_chosen", QByteArray("offscreen"), std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        {"platform_chosen_on_wayland", QByteArray("wayland"), QByteArray(":1"), QByteArray("wayland-0"), std::nullopt,
         std::nullopt},
    };
    for (const Row &row : rows) {
        ScopedEnvironment environment;
        environment.set("QT_QPA_PLATFORM", row.platform);
        environment.set("DISPLAY", row.display);
        environment.set("WAYLAND_DISPLAY", row.wayland);
        const LaunchEnvironment::DisplayChoice choice = LaunchEnvironment::displayChoice();
        EXPECT_EQ(choice.platform, row.expectedPlatform) << row.name;
        EXPECT_EQ(choice.failure, row.expectedFailure) << row.name;
    }
}

TEST(LaunchEnvironmentTest, ThePortalsFileChooserIsUsedWhereAPortalCanAnswer)
{
    // Given a session bus, an installed portal service and Qt's portal theme, the theme is chosen; without any of them, or with a theme set, none is.
    TestFolder folder;
    const QString plugins = folder.path(QStringLiteral("plugins"));
    const QString data = folder.path(QStringLiteral("share"));
    writeFile(plugins + QStringLiteral("/platformthemes/libqxdgdesktopportal.so"), "plugin");
    writeFile(data + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service"), "[D-BUS Service]\n");
    struct Row {
        const char *name;
        std::optional<QByteArray> bus;
        std::optional<QByteArray> theme;
        QString dataDirs;
        QString pluginFolder;
        std::optional<QByteArray> expected;
    };
    const QByteArray bus("unix:path=/run/user/1000/bus");
    const Row rows[] = {
        {"portal_answers", bus, std::nullopt, data, plugins, QByteArray("xdgdesktopportal")},
        {"no_session_bus", std::nullopt, std::nullopt, data, plugins, std::nullopt},
        {"theme_chosen_already", bus, QByteArray("gtk3"), data, plugins, std::nullopt},
        {"no_portal_service", bus, std::nullopt, folder.path(QStringLiteral("empty")), plugins, std::nullopt},
        {"no_qt_portal_theme", bus, std::nullopt, data, folder.path(QStringLiteral("none")), std::nullopt},
    };
    for (const Row &row : rows) {
        ScopedEnvironment environment;
        environment.set("DBUS_SESSION_BUS_ADDRESS", row.bus);
        environment.set("QT_QPA_PLATFORMTHEME", row.theme);
        environment.set("XDG_DATA_DIRS", row.dataDirs.toUtf8());
        environment.set("XDG_DATA_HOME", folder.path(QStringLiteral("home")).toUtf8());
        EXPECT_EQ(LaunchEnvironment::platformTheme(row.pluginFolder), row.expected) << row.name;
    }
}

} // namespace
