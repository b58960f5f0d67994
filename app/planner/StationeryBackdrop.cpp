#include "planner/StationeryBackdrop.h"

#include "ui/AppResources.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>

namespace StationeryBackdrop {

namespace {

const QColor nightBase = QColor::fromRgbF(0.045f, 0.06f, 0.12f);

// Read once per section; the @2x picture where the painter has pixels for it.
const QImage &stationery(PlannerSection section, bool twice)
{
    static QHash<QString, QImage> pictures;
    const QString name = backdropImageName(section) + (twice ? QStringLiteral("@2x") : QString());
    auto found = pictures.find(name);
    if (found == pictures.end()) {
        registerAppResources();
        found = pictures.insert(name, QImage(QStringLiteral(":/images/%1.png").arg(name)));
    }
    return *found;
}

} // namespace

void paint(QPainter &painter, const QRectF &rect, TodoTheme theme, PlannerSection section)
{
    if (theme != TodoTheme::night) {
        painter.fillRect(rect, Qt::white);
        return;
    }
    painter.save();
    painter.fillRect(rect, nightBase);
    const double pixels = rect.width() * painter.device()->devicePixelRatioF();
    const QImage &picture = stationery(section, pixels > panelSize(section).width());
    painter.setOpacity(section == PlannerSection::week ? 0.17 : 0.12);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, picture);
    painter.setOpacity(0.66);
    painter.fillRect(rect, nightBase);
    painter.restore();
}

} // namespace StationeryBackdrop
