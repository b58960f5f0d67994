// Renders the desktop widget in its three poses (and over a damaged todo
// file) and three themes to PNG
// files, each on its own (transparent outside the drawing) and together on a
// sheet over a desktop-like backdrop:
//   zedazur-widget-screenshots OUTPUT_FOLDER
// The pixel ratio is the platform's (QT_SCALE_FACTOR=2 renders at 2x).
#include "ScreenshotSession.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"
#include "widget/WidgetView.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

#include <iterator>

namespace {

struct Pose {
    const char *name;
    int openTodos;
    bool showsNextTask;
    bool damagedFile = false;
};

const Pose poses[] = {
    {"normal", 3, true},
    {"busy", 8, false},
    {"done", 0, false},
    {"damaged", 0, false, true},
};
constexpr int poseCount = int(std::size(poses));

const char *titles[] = {"분기 보고서 초안 쓰기", "장보기", "운동 30분", "치과 예약", "세탁소 들르기",
                        "엄마께 전화", "책 반납", "화분에 물 주기"};

QImage renderWidget(const QString &folder, const Pose &pose, TodoTheme theme)
{
    SceneStores stores(folder, theme, [&](const QString &todoFile) {
        QFile damaged(todoFile);
        if (pose.damagedFile && damaged.open(QIODevice::WriteOnly))
            damaged.write("[{\"id\": ");
    });
    for (int index = 0; index < pose.openTodos; ++index)
        stores.store.add(QString::fromUtf8(titles[index]), TodoCategory::today, std::nullopt, std::nullopt, 0,
                        TodoOrigin::manual());
    WidgetView view(stores.store, stores.appearance, {}, pose.showsNextTask, [] { return false; });
    view.setAttribute(Qt::WA_TranslucentBackground);
    return view.grab().toImage();
}

void paintBackdrop(QPainter &painter, const QRectF &rect)
{
    QLinearGradient sky(rect.topLeft(), rect.bottomRight());
    sky.setColorAt(0, QColor(0x5b, 0x7d, 0xb1));
    sky.setColorAt(0.55, QColor(0x9f, 0xb8, 0xd8));
    sky.setColorAt(1, QColor(0xe9, 0xc9, 0xd3));
    painter.fillRect(rect, sky);
}

} // namespace

int main(int argc, char *argv[])
{
    ScreenshotSession session(argc, argv);
    if (!session.isReady())
        return 2;
    const double ratio = session.pixelRatio();
    const QSize cell = WidgetView::size;
    const QSizeF sheetSize(cell.width() * 3, cell.height() * poseCount);
    QImage sheet((sheetSize * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    QPainter painter(&sheet);
    paintBackdrop(painter, QRectF(QPointF(0, 0), sheetSize));

    int column = 0;
    for (TodoTheme theme : allTodoThemes) {
        int row = 0;
        for (const Pose &pose : poses) {
            const QString name = QStringLiteral("widget-%1-%2").arg(rawValue(theme), QString::fromLatin1(pose.name));
            const QImage shot = renderWidget(session.scratchPath(name), pose, theme);
            shot.save(session.file(name));
            painter.drawImage(QPointF(column * cell.width(), row * cell.height()), shot);
            ++row;
        }
        ++column;
    }
    painter.end();
    const QString sheetFile = session.file(QStringLiteral("sheet"));
    sheet.save(sheetFile);
    QTextStream(stdout) << sheetFile << '\n';
    return 0;
}
