#include "shell/TrayIcon.h"

#include "ui/AppResources.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QSystemTrayIcon>

namespace {

const QString weekTitle = QStringLiteral("주간 일정");
const QString syncRunningNote = QStringLiteral(" · 휴대폰 연결 켜짐");

// The icon at the sizes panels ask for, drawn from one vector picture.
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

} // namespace

TrayIcon::TrayIcon(std::function<void()> onClick, TrayMenu::Actions menu, QObject *parent)
    : QObject(parent), m_menu(std::make_unique<TrayMenu>(std::move(menu))), m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_icon->setIcon(calendarIcon());
    m_icon->setToolTip(toolTip(false));
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
            [onClick = std::move(onClick)](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    onClick();
            });
    m_icon->setContextMenu(m_menu.get());
    m_icon->show();
}

TrayIcon::~TrayIcon() = default;

QString TrayIcon::toolTip(bool syncListening)
{
    return syncListening ? weekTitle + syncRunningNote : weekTitle;
}

void TrayIcon::setSyncListening(bool listening)
{
    m_icon->setToolTip(toolTip(listening));
}

std::optional<QRect> TrayIcon::frame() const
{
    const QRect geometry = m_icon->geometry();
    return geometry.isValid() ? std::optional(geometry) : std::nullopt;
}
