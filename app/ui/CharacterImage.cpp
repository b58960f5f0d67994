#include "ui/CharacterImage.h"

#include "ui/AppResources.h"

#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QSet>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

const QColor placeholderInk = QColor::fromRgbF(0.17f, 0.16f, 0.14f);

// A built-in picture at 1x or 2x, read on first use and then kept; a missing
// or unreadable file stays out of the table. Only the pose and resolution
// on screen are read: decoding all of them would slow the start. Any thread.
QImage builtInPictureFile(const QString &name, int scale)
{
    static QMutex mutex;
    static QHash<QString, QImage> pictures;
    static QSet<QString> unreadable;
    const QMutexLocker locker(&mutex);
    const QString file = scale == 1 ? QStringLiteral(":/images/%1.png").arg(name)
                                    : QStringLiteral(":/images/%1@%2x.png").arg(name).arg(scale);
    if (const auto found = pictures.constFind(file); found != pictures.cend())
        return *found;
    if (unreadable.contains(file))
        return {};
    registerAppResources();
    // Our own PNGs: naming the format spares the start-up loading every
    // image plugin to ask whether it reads the file.
    QImageReader reader(file, "png");
    reader.setAutoDetectImageFormat(false);
    QImage picture = reader.read();
    if (picture.isNull()) {
        unreadable.insert(file);
        return {};
    }
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(scale);
    pictures.insert(file, picture);
    return picture;
}

// The picture's alpha, blurred: shrunk by twice the blur's standard
// deviation with area averaging, then enlarged back with bilinear
// filtering, which together come close to a Gaussian blur. (OpenCV's blur
// costs more on its first call than the whole of this.)
QImage blurredAlpha(const QImage &picture, double sigma)
{
    const int factor = std::max(1, int(std::lround(2 * sigma)));
    const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    const QSize reduced((picture.width() + factor - 1) / factor, (picture.height() + factor - 1) / factor);
    return alpha.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Alpha8);
}

// A blurred, darkened copy of the picture's alpha under the picture itself.
QImage withShadow(const QImage &picture, double devicePixelRatio)
{
    const double sigma = CharacterImage::shadowRadius / 2 * devicePixelRatio;
    const int offset = int(std::lround(CharacterImage::shadowOffsetY * devicePixelRatio));
    const QImage blurred = blurredAlpha(picture, sigma);

    QImage result(picture.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    for (int y = offset; y < result.height(); ++y) {
        const uchar *shade = blurred.constScanLine(y - offset);
        auto *target = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x)
            target[x] = qRgba(0, 0, 0, int(std::lround(shade[x] * CharacterImage::shadowOpacity)));
    }
    QPainter painter(&result);
    painter.drawImage(0, 0, picture);
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace

CharacterImage::CharacterImage(TodoCharacterState state, const TodoAppearanceStore::CharacterImages &customImages,
                               double devicePixelRatio)
    : m_state(state)
{
    if (const auto custom = customImages.find(state); custom != customImages.end() && !custom->isNull()) {
        m_source = Source::custom;
        m_picture = *custom;
    } else if (QImage builtIn = builtInPicture(state, devicePixelRatio); !builtIn.isNull()) {
        m_source = Source::builtIn;
        m_picture = builtIn;
    } else {
        m_source = Source::placeholder;
    }
}

QString CharacterImage::accessibleLabel() const
{
    return m_source == Source::custom ? QStringLiteral("사용자가 선택한 Todo 캐릭터") : QStringLiteral("Todo character");
}

qint64 CharacterImage::cacheKey() const
{
    return m_source == Source::placeholder ? 0 : m_picture.cacheKey();
}

double CharacterImage::margin()
{
    return std::ceil(shadowRadius * 1.5 + shadowOffsetY);
}

QImage CharacterImage::render(double side, double devicePixelRatio) const
{
    const double canvasSide = side + 2 * margin();
    const int pixels = int(std::lround(canvasSide * devicePixelRatio));
    QImage canvas(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(devicePixelRatio, devicePixelRatio);
    paintPicture(painter, QRectF(margin(), margin(), side, side), devicePixelRatio);
    painter.end();
    return withShadow(canvas, devicePixelRatio);
}

void CharacterImage::paintPicture(QPainter &painter, const QRectF &square, double devicePixelRatio) const
{
    if (m_source == Source::placeholder) {
        paintPlaceholder(painter, square);
        return;
    }
    // Scaled once to the exact device pixels with area averaging, so a large
    // picture stays crisp instead of aliasing under a plain bilinear draw.
    const QSizeF fitted = m_picture.deviceIndependentSize().scaled(square.size(), Qt::KeepAspectRatio);
    const QSize pixels(int(std::lround(fitted.width() * devicePixelRatio)),
                       int(std::lround(fitted.height() * devicePixelRatio)));
    if (pixels.isEmpty())
        return;
    QImage scaled = m_picture.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    const QPointF topLeft(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2);
    painter.drawImage(topLeft, scaled);
}

QImage CharacterImage::builtInPicture(TodoCharacterState state, double devicePixelRatio)
{
    const QString name = pictureName(state);
    if (devicePixelRatio <= 1) {
        if (QImage picture = builtInPictureFile(name, 1); !picture.isNull())
            return picture;
    }
    if (QImage picture = builtInPictureFile(name, 2); !picture.isNull())
        return picture;
    return builtInPictureFile(name, 1);
}

void CharacterImage::paintPlaceholder(QPainter &painter, const QRectF &square)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    const QPointF centre = square.center();
    const auto circle = [&](double diameter, QPointF offset) {
        return QRectF(centre + offset - QPointF(diameter / 2, diameter / 2), QSizeF(diameter, diameter));
    };

    QLinearGradient face(square.topLeft(), square.bottomRight());
    face.setColorAt(0, QColor::fromRgbF(0.98f, 0.82f, 0.28f));
    face.setColorAt(1, QColor::fromRgbF(0.99f, 0.58f, 0.36f));
    painter.setBrush(face);
    painter.drawEllipse(circle(std::min(square.width(), square.height()), {}));

    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.96f));
    painter.drawEllipse(circle(48, {0, 8}));

    painter.setBrush(placeholderInk);
    // 22 points between the eyes, so their centres are 29 apart.
    painter.drawEllipse(circle(7, {-14.5, -6}));
    painter.drawEllipse(circle(7, {14.5, -6}));
    painter.drawRoundedRect(QRectF(centre + QPointF(-9, 16 - 2.5), QSizeF(18, 5)), 2.5, 2.5);

    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.42f));
    painter.drawEllipse(circle(22, {-22, -22}));
    painter.restore();
}
