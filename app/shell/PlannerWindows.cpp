#include "shell/PlannerWindows.h"

#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"
#include "planner/TaskEditorView.h"
#include "planner/TodoPanelView.h"
#include "planner/TodoPanelWindow.h"
#include "settings/AppearanceSettingsView.h"
#include "settings/SettingsWindow.h"
#include "shell/LaunchEnvironment.h"
#include "shell/PanelGeometry.h"
#include "week/TrayWeek.h"
#include "week/TrayWeekPopover.h"
#include "week/TrayWeekView.h"
#include "widget/WidgetPlacement.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QWindow>

#include <algorithm>

namespace {

// The window, a window it opened, or one those opened, at any depth: through
// the windows' transient parents and the widgets' parents.
bool isOwnedBy(QWindow *window, const QWidget &owner)
{
    for (const QWindow *ancestor = window; ancestor; ancestor = ancestor->transientParent()) {
        if (ancestor == owner.windowHandle())
            return true;
    }
    for (QWidget *topLevel : QApplication::topLevelWidgets()) {
        if (topLevel->windowHandle() != window)
            continue;
        for (const QWidget *ancestor = topLevel; ancestor; ancestor = ancestor->parentWidget()) {
            if (ancestor == &owner)
                return true;
        }
    }
    return false;
}

std::optional<WidgetGeometry::Screen> screenGeometry(const QScreen *screen)
{
    return screen ? std::optional(WidgetPlacement::geometryOf(*screen)) : std::nullopt;
}

} // namespace

PlannerWindows::PlannerWindows(Context context, QObject *parent) : QObject(parent), m_context(std::move(context)) {}

PlannerWindows::~PlannerWindows() = default;

void PlannerWindows::updateVisibilityState()
{
    m_context.store.setPanelVisible(isPanelShowing() || isWeekShowing());
}

void PlannerWindows::closeSurfaces()
{
    hidePanel();
    closeWeek();
}

// The planner panel.

QSize PlannerWindows::panelSize(PlannerSection section) const
{
    return ::panelSize(section, m_context.appearance.plannerScale()).toSize();
}

bool PlannerWindows::isPanelShowing() const
{
    return m_panelWindow && m_panelWindow->isVisible();
}

void PlannerWindows::togglePanel()
{
    if (bringPanelEditorForward())
        return;
    if (isPanelShowing())
        hidePanel();
    else
        showPanel();
}

bool PlannerWindows::bringPanelEditorForward()
{
    // Hiding the panel would leave its sheet alone on the screen, what was
    // typed in it neither saved nor thrown away.
    if (!isPanelShowing() || !m_panelView->editor() || !m_panelView->editor()->isVisible())
        return false;
    m_panelWindow->raise();
    TaskEditorView *editor = m_panelView->editor();
    editor->raise();
    editor->activateWindow();
    return true;
}

void PlannerWindows::showPanel()
{
    closeWeek();
    if (!m_panelWindow)
        makePanel();
    placePanel();
    m_panelWindow->present();
    updateVisibilityState();
}

void PlannerWindows::hidePanel()
{
    if (m_panelWindow)
        m_panelWindow->hide();
    updateVisibilityState();
}

void PlannerWindows::makePanel()
{
    QSettings &defaults = m_context.appearance.defaults();
    const QVariant stored = defaults.value(plannerSectionSettingsKey);
    const PlannerSection section = initialPlannerSection(
        LaunchEnvironment::previewSection(),
        stored.typeId() == QMetaType::QString ? std::optional(stored.toString()) : std::nullopt);

    const QPointer<PlannerWindows> self(this);
    TodoPanelView::Callbacks callbacks{
        .onClose = [self] { if (self) self->hidePanel(); },
        .onQuit = [self] { if (self) QCoreApplication::quit(); },
        .onOpenSettings = [self] { if (self) self->showSettings(); },
        .onSectionChanged = [self](PlannerSection changed) { if (self) self->resizePanel(changed); },
        .editsFirstOnShow = LaunchEnvironment::previewEditsFirst,
    };
    m_panelView = new TodoPanelView(m_context.store, m_context.appearance, defaults, std::move(callbacks), section,
                                    QDate::currentDate());
    m_panelWindow = std::make_unique<TodoPanelWindow>(m_panelView);
    m_panelWindow->resize(panelSize(section));
    // With the launch's bootstrap switched off, the panel is the first to
    // need phone sync.
    m_context.mobileSync();
}

void PlannerWindows::placePanel()
{
    const QWidget &widget = m_context.widget;
    const QScreen *widgetScreen = widget.screen();
    const QScreen *roundingScreen = m_panelWindow->screen() ? m_panelWindow->screen() : widgetScreen;
    const QScreen *clampScreen = widgetScreen ? widgetScreen : QGuiApplication::primaryScreen();
    setPanelFrame(PanelGeometry::positionedFrame(QRectF(widget.geometry()), QSizeF(m_panelWindow->size()),
                                                 roundingScreen ? roundingScreen->devicePixelRatio() : 1,
                                                 screenGeometry(clampScreen)));
}

void PlannerWindows::resizePanel(PlannerSection section)
{
    const QSize size = panelSize(section);
    if (!m_panelWindow || m_panelWindow->size() == size)
        return;
    const QScreen *screen = m_panelWindow->screen();
    if (!screen)
        screen = m_context.widget.screen() ? m_context.widget.screen() : QGuiApplication::primaryScreen();
    setPanelFrame(PanelGeometry::resizedFrame(QRectF(m_panelWindow->geometry()), QSizeF(size), screenGeometry(screen)));
    m_panelWindow->update();
}

void PlannerWindows::setPanelFrame(const QRectF &frame)
{
    // Qt places windows on whole device-independent pixels.
    const QRect rounded(QPoint(qRound(frame.x()), qRound(frame.y())), frame.size().toSize());
    if (m_panelWindow->geometry() != rounded)
        m_panelWindow->setGeometry(rounded);
}

// The week popover.

bool PlannerWindows::isWeekShowing() const
{
    return m_weekPopover && m_weekPopover->isVisible();
}

void PlannerWindows::showWeek(const std::optional<QRect> &trayIcon)
{
    if (!m_weekPopover)
        makeWeekPopover();
    const QScreen *screen = trayIcon ? QGuiApplication::screenAt(trayIcon->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    constexpr double widthWithoutScreen = 880;
    const double screenWidth = screen ? screen->availableGeometry().width() : widthWithoutScreen;
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(int(widthWithoutScreen), 800));
    m_weekPopover->present(TrayWeek::preferredSize(screenWidth), trayIcon, available);
    updateVisibilityState();
}

void PlannerWindows::makeWeekPopover()
{
    const QPointer<PlannerWindows> self(this);
    auto *view = new TrayWeekView(m_context.store, m_context.appearance, {.onClose = [self] {
                                      if (self)
                                          self->closeWeek();
                                  }});
    m_weekPopover = std::make_unique<TrayWeekPopover>(view);
    m_weekPopover->resize(880, TrayWeek::height);
    // However it closes (a click outside, Escape, the close button).
    connect(m_weekPopover.get(), &TrayWeekPopover::didClose, this, &PlannerWindows::updateVisibilityState);
}

void PlannerWindows::closeWeek()
{
    if (m_weekPopover)
        m_weekPopover->hide();
    updateVisibilityState();
}

// The settings window.

void PlannerWindows::showSettings()
{
    if (!m_settingsWindow)
        makeSettingsWindow();
    m_settingsWindow->present(isPanelShowing() ? std::optional(m_panelWindow->frameGeometry()) : std::nullopt);
}

void PlannerWindows::makeSettingsWindow()
{
    const QPointer<PlannerWindows> self(this);
    auto *view = new AppearanceSettingsView(m_context.appearance, m_context.store, m_context.mobileSync(),
                                            m_context.calendarServerSync(),
                                            m_context.reminderSettings,
                                            [self] { if (self && self->m_settingsWindow) self->m_settingsWindow->close(); });
    m_settingsWindow = std::make_unique<SettingsWindow>(view);
}

bool PlannerWindows::isSettingsWindow(QWindow *window) const
{
    return m_settingsWindow && isOwnedBy(window, *m_settingsWindow);
}

// What the event monitors ask.

bool PlannerWindows::hasPresentedEditor() const
{
    // The popover's sheet lives inside its window.
    if (isWeekShowing() && m_weekPopover->view().editor())
        return true;
    for (const QWidget *surface : surfaces()) {
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            // A tooltip is no window of the surface's own.
            if (topLevel != surface && topLevel->isVisible() && topLevel->windowType() != Qt::ToolTip &&
                topLevel->windowHandle() && isOwnedBy(topLevel->windowHandle(), *surface))
                return true;
        }
    }
    return false;
}

bool PlannerWindows::isPlannerOwnedWindow(QWindow *window) const
{
    if (isSettingsWindow(window))
        return true;
    const QList<const QWidget *> owners = surfaces();
    return std::any_of(owners.begin(), owners.end(), [window](const QWidget *surface) { return isOwnedBy(window, *surface); });
}

QList<const QWidget *> PlannerWindows::surfaces() const
{
    QList<const QWidget *> owners;
    if (m_panelWindow)
        owners.append(m_panelWindow.get());
    if (m_weekPopover)
        owners.append(m_weekPopover.get());
    return owners;
}
