// The yardstick for the desktop program's start-up and memory: the least a
// Qt Widgets program does to show one translucent, frameless, always-on-top
// 260 × 240 window with something painted in it.
#include <QApplication>
#include <QPainter>
#include <QWidget>

namespace {

class RoundedPanel : public QWidget
{
protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(8, 8, -8, -8), 18, 18);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    RoundedPanel window;
    window.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.resize(260, 240);
    window.move(1920 - 284, 1080 - 264);
    window.show();
    return QApplication::exec();
}
