#include "WidgetController.h"

#include "AppResources.h"
#include "AppearanceSettingsView.h"
#include "LaunchEnvironment.h"
#include "MenuBarWeekPopover.h"
#include "MenuBarWeekView.h"
#include "PanelGeometry.h"
#include "PlannerStyle.h"
#include "PopupLook.h"
#include "SettingsWindow.h"
#include "StatusItemMenu.h"
#include "TaskEditorView.h"
#include "TodoPanelView.h"
#include "TodoPanelWindow.h"
#include "WidgetGeometry.h"
#include "X11WindowHints.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QSvgRenderer>
#include <QSystemTrayIcon>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

const QString weekTitle = QStringLiteral("주간 일정");
const QString syncRunningNote = QStringLiteral(" · 휴대폰 연결 켜짐");

// The tray icon at the sizes panels ask for, drawn from one vector picture.
QIcon calendarIcon()
{
    registerAppResources();
    QSvgRenderer renderer(QStringLiteral(":/icons/calendar.svg"));
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

WidgetGeometry::Screen geometryOf(const QScreen &screen)
{
    return {.availableGeometry = QRectF(screen.availableGeometry()), .devicePixelRatio = screen.devicePixelRatio()};
}

} // namespace

WidgetController::WidgetController(TodoStore &store, Options options, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_makeMobileSync(std::move(options.makeMobileSync)),
      m_appearance(options.appearance ? std::move(options.appearance) : std::make_unique<TodoAppearanceStore>())
{
    std::function<bool()> coinFlip = options.coinFlip ? std::move(options.coinFlip) : WidgetView::fairCoinFlip;

    // Callbacks reach the controller weakly: a late event does nothing once
    // it is gone.
    const QPointer<WidgetController> self(this);
    WidgetView::Callbacks callbacks{
        .onTap = [self] { if (self) self->togglePanel(); },
        .onClose = [self] { if (self) QCoreApplication::quit(); },
        .onOpenSettings = [self] { if (self) self->showSettings(); },
        .onDragChanged = [self](QPointF) { if (self) self->moveWidgetWindow(); },
        .onDragEnded = [self] { if (self) self->endWidgetDrag(); },
    };
    const bool showsNextTask = coinFlip();
    m_widgetWindow = std::make_unique<WidgetView>(m_store, *m_appearance, std::move(callbacks), showsNextTask,
                                                  std::move(coinFlip), std::move(options.bubblePictures));
    m_bubbleTimer.setInterval(bubbleInterval);
    connect(&m_bubbleTimer, &QTimer::timeout, m_widgetWindow.get(), &WidgetView::rerollBubbleMessage);
    m_bubbleTimer.start();

    configureWidgetWindow();
    // Asking whether the desktop has a tray goes through the session bus and
    // can take milliseconds: the tray item follows the widget's first frame.
    connect(m_widgetWindow.get(), &WidgetView::firstFramePainted, this, &WidgetController::configureStatusItem,
            Qt::QueuedConnection);

    if (!LaunchEnvironment::disablesEventMonitors())
        installEventMonitors();
    // The sync libraries load with the manager: after the first frame too.
    if (!LaunchEnvironment::disablesMobileSyncBootstrap())
        connect(m_widgetWindow.get(), &WidgetView::firstFramePainted, this, &WidgetController::mobileSync,
                Qt::QueuedConnection);
}

WidgetController::~WidgetController() = default;

std::unique_ptr<WidgetController> WidgetController::launch(TodoStore &store, Options options)
{
    auto controller = std::make_unique<WidgetController>(store, std::move(options));
    controller->show();
    WidgetController *opening = controller.get();
    switch (LaunchEnvironment::launchOpening()) {
    case LaunchEnvironment::LaunchOpening::menuBarWeek:
        QTimer::singleShot(launchOpeningDelay, opening, [opening] { opening->showMenuBarWeekPanel(); });
        break;
    case LaunchEnvironment::LaunchOpening::panel:
        QTimer::singleShot(launchOpeningDelay, opening, [opening] { opening->showPanel(); });
        break;
    case LaunchEnvironment::LaunchOpening::none:
        break;
    }
    return controller;
}

void WidgetController::configureWidgetWindow()
{
    WidgetView &window = *m_widgetWindow;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setWindowTitle(QStringLiteral("Zedazur"));
    window.resize(WidgetView::size);
}

void WidgetController::configureStatusItem()
{
    // Made also when no tray answers yet: Qt docks the icon once a tray
    // appears, as when the program starts at login before the panel.
    if (m_statusItem)
        return;
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    m_statusItem->setIcon(calendarIcon());
    // QSystemTrayIcon has no accessible name of its own; panels read the
    // tooltip for it.
    m_statusItem->setToolTip(statusItemToolTip());
    // Every left click toggles, also the second one of a quick pair, which
    // Qt reports as a double click.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            toggleMenuBarWeekPanel();
    });
    QPointer<WidgetController> self(this);
    m_statusItemMenu = std::make_unique<StatusItemMenu>(StatusItemMenu::Actions{
        .openPlanner = [self] { if (self) self->showPanel(); },
        .openWeek = [self] { if (self) self->showMenuBarWeekPanel(); },
        // Once the menu has let go of the keyboard, so the window keeps the focus.
        .openSettings = [self] { if (self) QMetaObject::invokeMethod(self, &WidgetController::showSettings, Qt::QueuedConnection); },
        .quit = [] { QCoreApplication::quit(); },
    });
    // In the theme as it is when the menu opens.
    connect(m_statusItemMenu.get(), &QMenu::aboutToShow, this,
            [this] { applyPopupLook(*m_statusItemMenu, PlannerStyle::of(*m_appearance)); });
    m_statusItem->setContextMenu(m_statusItemMenu.get());
    m_statusItem->show();
}

void WidgetController::show()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPointF origin = WidgetGeometry::cornerOrigin(geometryOf(*screen));
        m_widgetWindow->move(qRound(origin.x()), qRound(origin.y()));
        m_widgetWindow->update();
    }
    m_widgetWindow->winId(); // the native window, so it can carry its hints before it is mapped
    X11WindowHints::showOnAllWorkspacesWithoutTaskbarEntry(*m_widgetWindow->windowHandle());
    m_widgetWindow->show();
    m_widgetWindow->raise();

    closePlannerSurfaces();
    QTimer::singleShot(0, this, [this] { closePlannerSurfaces(); });
    QTimer::singleShot(secondSurfaceClose, this, [this] { closePlannerSurfaces(); });
}

void WidgetController::updatePanelVisibilityState()
{
    m_store.setPanelVisible(isPanelShowing() || isMenuBarWeekShowing());
}

// The week popover.

bool WidgetController::isMenuBarWeekShowing() const
{
    return m_menuBarWeekPopover && m_menuBarWeekPopover->isVisible();
}

void WidgetController::toggleMenuBarWeekPanel()
{
    if (bringPanelEditorForward())
        return;
    if (isMenuBarWeekShowing())
        closeMenuBarWeekPanel();
    else
        showMenuBarWeekPanel();
}

void WidgetController::showMenuBarWeekPanel()
{
    hidePanel();
    m_store.reloadIfFileChanged();
    if (!m_statusItem)
        return;
    if (!m_menuBarWeekPopover)
        makeMenuBarWeekPopover();
    const QRect trayIcon = m_statusItem->geometry();
    const std::optional<QRect> anchor = trayIcon.isValid() ? std::optional(trayIcon) : std::nullopt;
    const QScreen *screen = anchor ? QGuiApplication::screenAt(anchor->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    constexpr double widthWithoutScreen = 880;
    const double screenWidth = screen ? screen->availableGeometry().width() : widthWithoutScreen;
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), QSize(int(widthWithoutScreen), 800));
    m_menuBarWeekPopover->present(MenuBarWeekView::preferredSize(screenWidth), anchor, available);
    updatePanelVisibilityState();
}

void WidgetController::makeMenuBarWeekPopover()
{
    const QPointer<WidgetController> self(this);
    auto *view = new MenuBarWeekView(m_store, *m_appearance, {.onClose = [self] {
                                         if (self)
                                             self->closeMenuBarWeekPanel();
                                     }});
    m_menuBarWeekPopover = std::make_unique<MenuBarWeekPopover>(view);
    m_menuBarWeekPopover->resize(880, MenuBarWeek::height);
    // However it closes (a click outside, Escape, the close button).
    connect(m_menuBarWeekPopover.get(), &MenuBarWeekPopover::didClose, this,
            &WidgetController::updatePanelVisibilityState);
}

void WidgetController::closeMenuBarWeekPanel()
{
    if (m_menuBarWeekPopover)
        m_menuBarWeekPopover->hide();
    updatePanelVisibilityState();
}

void WidgetController::closePlannerSurfaces()
{
    hidePanel();
    closeMenuBarWeekPanel();
}

void WidgetController::comeForward()
{
    m_widgetWindow->raise();
    showPanel();
}

PhoneSync *WidgetController::mobileSync()
{
    if (!m_mobileSync && m_makeMobileSync) {
        const QPointer<TodoStore> store(&m_store);
        MobileSyncContext context{
            .fileURL = m_store.repository().fileURL(),
            .onTodosWritten =
                [store](const QList<TodoItem> &items) {
                    // Direct on the store's thread, queued from any other;
                    // dropped when the store is gone by then.
                    if (store)
                        QMetaObject::invokeMethod(store, [store, items] {
                            if (store)
                                store->applyLocalSyncItems(items);
                        });
                },
        };
        m_mobileSync = m_makeMobileSync(context);
        // Queued: the switch signals before the server has started or stopped.
        m_mobileSync->observeChanges(this, [this] { updateStatusItemToolTip(); }, Qt::QueuedConnection);
        updateStatusItemToolTip();
    }
    return m_mobileSync.get();
}

QString WidgetController::statusItemToolTip() const
{
    return m_mobileSync && m_mobileSync->isEnabled() && m_mobileSync->isListening() ? weekTitle + syncRunningNote
                                                                                     : weekTitle;
}

void WidgetController::updateStatusItemToolTip()
{
    if (m_statusItem)
        m_statusItem->setToolTip(statusItemToolTip());
}

void WidgetController::moveWidgetWindow()
{
    const QPointF mouse = QCursor::pos();
    if (!m_dragStartFrame) {
        m_dragStartFrame = QRectF(m_widgetWindow->geometry());
        m_dragStartMouseLocation = mouse;
    }
    QPointF origin = m_dragStartFrame->topLeft() + (mouse - *m_dragStartMouseLocation);
    if (QScreen *screen = widgetScreen(QRectF(origin, WidgetGeometry::widgetSize))) {
        m_activeScreen = screen;
        origin = WidgetGeometry::clampedOrigin(origin, QRectF(screen->availableGeometry()));
    }
    setWidgetWindowOrigin(origin);
    if (isPanelShowing())
        positionPanelWindow();
}

void WidgetController::endWidgetDrag()
{
    m_dragStartFrame.reset();
    m_dragStartMouseLocation.reset();
}

void WidgetController::setWidgetWindowOrigin(QPointF origin)
{
    const QScreen *screen = m_activeScreen ? m_activeScreen.data() : m_widgetWindow->screen();
    const QPointF rounded = WidgetGeometry::pixelRounded(origin, screen ? screen->devicePixelRatio() : 1);
    const QPointF current = m_widgetWindow->pos();
    if (std::abs(rounded.x() - current.x()) < 0.5 && std::abs(rounded.y() - current.y()) < 0.5)
        return;
    // Qt places windows on whole device-independent pixels.
    m_widgetWindow->move(qRound(rounded.x()), qRound(rounded.y()));
}

QScreen *WidgetController::widgetScreen(const QRectF &rect) const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<WidgetGeometry::Screen> geometries;
    for (const QScreen *screen : screens)
        geometries.append(geometryOf(*screen));
    const auto indexOf = [&](QScreen *screen) -> std::optional<qsizetype> {
        const qsizetype index = screens.indexOf(screen);
        return index < 0 ? std::nullopt : std::optional(index);
    };
    const std::optional<qsizetype> chosen = WidgetGeometry::widgetScreen(
        rect, geometries, indexOf(m_activeScreen.data()), indexOf(QGuiApplication::primaryScreen()));
    return chosen ? screens[*chosen] : nullptr;
}

void WidgetController::installEventMonitors()
{
    // In the program: Escape closes the planner surfaces, and a click in a
    // window of the program other than the widget hides the panel.
    qApp->installEventFilter(this);
    // Elsewhere: the program stops being the active one when the user
    // clicks into another program.
    if (!LaunchEnvironment::disablesGlobalMonitor()) {
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationInactive && !panelHasPresentedEditor())
                closePlannerSurfaces();
        });
    }
}

bool WidgetController::eventFilter(QObject *watched, QEvent *event)
{
    // Each input event is seen here once for the QWindow and again for the
    // widget it is delivered to; the window's turn decides.
    auto *window = qobject_cast<QWindow *>(watched);
    if (!window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // An open sheet or menu, and the settings window, take their
            // Escape themselves; a tooltip goes with the surface.
            if (panelHasPresentedEditor() || isSettingsWindow(window))
                return false;
            QToolTip::hideText();
            closePlannerSurfaces();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
        if (isPanelShowing() && window != m_widgetWindow->windowHandle() && !isPlannerOwnedWindow(window))
            hidePanel();
        return false;
    default:
        return false;
    }
}

// The planner panel.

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
    return screen ? std::optional(geometryOf(*screen)) : std::nullopt;
}

} // namespace

QSize WidgetController::panelSize(PlannerSection section) const
{
    return ::panelSize(section, m_appearance->plannerScale()).toSize();
}

bool WidgetController::isPanelShowing() const
{
    return m_panelWindow && m_panelWindow->isVisible();
}

void WidgetController::togglePanel()
{
    if (bringPanelEditorForward())
        return;
    if (isPanelShowing())
        hidePanel();
    else
        showPanel();
}

bool WidgetController::bringPanelEditorForward()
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

void WidgetController::showPanel()
{
    closeMenuBarWeekPanel();
    if (!m_panelWindow)
        makePanelWindow();
    positionPanelWindow();
    m_panelWindow->present();
    updatePanelVisibilityState();
}

void WidgetController::hidePanel()
{
    if (m_panelWindow)
        m_panelWindow->hide();
    updatePanelVisibilityState();
}

void WidgetController::showSettings()
{
    if (!m_settingsWindow)
        makeSettingsWindow();
    m_settingsWindow->present(isPanelShowing() ? std::optional(m_panelWindow->frameGeometry()) : std::nullopt);
}

void WidgetController::makeSettingsWindow()
{
    const QPointer<WidgetController> self(this);
    auto *view = new AppearanceSettingsView(*m_appearance, m_store, mobileSync(),
                                            [self] { if (self && self->m_settingsWindow) self->m_settingsWindow->close(); });
    m_settingsWindow = std::make_unique<SettingsWindow>(view);
}

bool WidgetController::isSettingsWindow(QWindow *window) const
{
    return m_settingsWindow && isOwnedBy(window, *m_settingsWindow);
}

void WidgetController::makePanelWindow()
{
    QSettings &defaults = m_appearance->defaults();
    const QVariant stored = defaults.value(QStringLiteral("planner.selectedSection"));
    const PlannerSection section = initialPlannerSection(
        LaunchEnvironment::previewSection(),
        stored.typeId() == QMetaType::QString ? std::optional(stored.toString()) : std::nullopt);

    const QPointer<WidgetController> self(this);
    TodoPanelView::Callbacks callbacks{
        .onClose = [self] { if (self) self->hidePanel(); },
        .onQuit = [self] { if (self) QCoreApplication::quit(); },
        .onOpenSettings = [self] { if (self) self->showSettings(); },
        .onSectionChanged = [self](PlannerSection changed) { if (self) self->resizePanel(changed); },
    };
    m_panelView = new TodoPanelView(m_store, *m_appearance, defaults, std::move(callbacks), section,
                                    QDate::currentDate());
    m_panelWindow = std::make_unique<TodoPanelWindow>(m_panelView);
    m_panelWindow->resize(panelSize(section));
    // With the launch's bootstrap switched off, the panel is the first to
    // need the sync manager.
    mobileSync();
}

void WidgetController::positionPanelWindow()
{
    const QScreen *widgetScreen = m_widgetWindow->screen();
    const QScreen *roundingScreen = m_panelWindow->screen() ? m_panelWindow->screen() : widgetScreen;
    const QScreen *clampScreen = widgetScreen ? widgetScreen : QGuiApplication::primaryScreen();
    setPanelFrame(PanelGeometry::positionedFrame(QRectF(m_widgetWindow->geometry()), QSizeF(m_panelWindow->size()),
                                                 roundingScreen ? roundingScreen->devicePixelRatio() : 1,
                                                 screenGeometry(clampScreen)));
}

void WidgetController::resizePanel(PlannerSection section)
{
    const QSize size = panelSize(section);
    if (!m_panelWindow || m_panelWindow->size() == size)
        return;
    const QScreen *screen = m_panelWindow->screen();
    if (!screen)
        screen = m_widgetWindow->screen() ? m_widgetWindow->screen() : QGuiApplication::primaryScreen();
    setPanelFrame(PanelGeometry::resizedFrame(QRectF(m_panelWindow->geometry()), QSizeF(size), screenGeometry(screen)));
    m_panelWindow->update();
}

void WidgetController::setPanelFrame(const QRectF &frame)
{
    // Qt places windows on whole device-independent pixels.
    const QRect rounded(QPoint(qRound(frame.x()), qRound(frame.y())), frame.size().toSize());
    if (m_panelWindow->geometry() != rounded)
        m_panelWindow->setGeometry(rounded);
}

bool WidgetController::panelHasPresentedEditor() const
{
    // The popover's sheet lives inside its window.
    if (m_menuBarWeekPopover && m_menuBarWeekPopover->isVisible() && m_menuBarWeekPopover->view().editor())
        return true;
    for (const QWidget *surface : plannerSurfaces()) {
        for (QWidget *topLevel : QApplication::topLevelWidgets()) {
            // A tooltip is no window of the surface's own.
            if (topLevel != surface && topLevel->isVisible() && topLevel->windowType() != Qt::ToolTip &&
                topLevel->windowHandle() && isOwnedBy(topLevel->windowHandle(), *surface))
                return true;
        }
    }
    return false;
}

bool WidgetController::isPlannerOwnedWindow(QWindow *window) const
{
    if (isSettingsWindow(window))
        return true;
    const QList<const QWidget *> surfaces = plannerSurfaces();
    return std::any_of(surfaces.begin(), surfaces.end(), [window](const QWidget *surface) { return isOwnedBy(window, *surface); });
}

QList<const QWidget *> WidgetController::plannerSurfaces() const
{
    QList<const QWidget *> surfaces;
    if (m_panelWindow)
        surfaces.append(m_panelWindow.get());
    if (m_menuBarWeekPopover)
        surfaces.append(m_menuBarWeekPopover.get());
    return surfaces;
}
