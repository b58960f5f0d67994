#include "model/CharacterImageProcessor.h"

#include "AppTestSupport.h"
#include "model/AppearanceError.h"

#include <QDir>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

namespace {

// A character on a plain background: a round face with a body, away from the edges.
QImage characterOnPlainBackground(QSize size, QColor background)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double w = size.width();
    const double h = size.height();
    painter.setBrush(QColor(250, 170, 60));
    painter.drawEllipse(QPointF(w / 2, h * 0.4), w * 0.2, h * 0.22);
    painter.setBrush(QColor(70, 120, 200));
    painter.drawRoundedRect(QRectF(w * 0.35, h * 0.58, w * 0.3, h * 0.3), 12, 12);
    painter.setBrush(QColor(40, 30, 30));
    painter.drawEllipse(QPointF(w * 0.45, h * 0.38), w * 0.02, w * 0.02);
    painter.drawEllipse(QPointF(w * 0.55, h * 0.38), w * 0.02, w * 0.02);
    return image;
}

QImage decoded(const QByteArray &png)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Where a test may leave pictures to look at: ZEDAZUR_TEST_PICTURES, if set.
void keepForLooking(const QByteArray &png, const QString &name)
{
    const QString folder = qEnvironmentVariable("ZEDAZUR_TEST_PICTURES");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(name));
    if (file.open(QIODevice::WriteOnly))
        file.write(png);
}

class CharacterImageProcessorTest : public ::testing::Test
{
protected:
    CharacterImageProcessorTest() { offscreenGuiApplication(); }
};

TEST_F(CharacterImageProcessorTest, PlainConversionKeepsSizeAndAlpha)
{
    // Given pictures with and without transparency, the PNG has the same pixel size and the same alpha.
    QImage translucent(37, 23, QImage::Format_ARGB32);
    translucent.fill(QColor(10, 200, 30, 90));
    translucent.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    const QImage opaque = characterOnPlainBackground({64, 48}, Qt::white);

    const QImage fromTranslucent = decoded(CharacterImageProcessor::normalizedPNGData(translucent));
    EXPECT_EQ(fromTranslucent.size(), QSize(37, 23));
    EXPECT_TRUE(fromTranslucent.hasAlphaChannel());
    EXPECT_EQ(fromTranslucent.pixelColor(5, 5).alpha(), 90);
    EXPECT_EQ(fromTranslucent.pixelColor(0, 0).alpha(), 0);

    const QImage fromOpaque = decoded(CharacterImageProcessor::normalizedPNGData(opaque));
    EXPECT_EQ(fromOpaque.size(), QSize(64, 48));
    EXPECT_EQ(fromOpaque.pixel(32, 20), opaque.pixel(32, 20));
}

TEST_F(CharacterImageProcessorTest, NullPictureIsUnsupported)
{
    // Given no picture at all, both conversions refuse it as unsupported.
    for (const auto convert : {CharacterImageProcessor::normalizedPNGData, CharacterImageProcessor::pngDataWithBackgroundRemoved}) {
        try {
            convert(QImage());
            ADD_FAILURE() << "no error";
        } catch (const AppearanceError &error) {
            EXPECT_EQ(error.kind(), AppearanceError::Kind::unsupportedImage);
        }
    }
}

TEST_F(CharacterImageProcessorTest, BackgroundRemovalKeepsSizeAndClearsThePlainBackground)
{
    // Given a character on a plain background, in a small and a large picture, the cut-out keeps the size, the corners turn transparent and the character stays opaque.
    for (const QSize size : {QSize(240, 180), QSize(1600, 1200)}) {
        const QImage picture = characterOnPlainBackground(size, QColor(235, 240, 245));
        const QByteArray png = CharacterImageProcessor::pngDataWithBackgroundRemoved(picture);
        keepForLooking(png, QStringLiteral("cutout-%1x%2.png").arg(size.width()).arg(size.height()));
        const QImage result = decoded(png);

        ASSERT_EQ(result.size(), size);
        const int right = size.width() - 1;
        const int bottom = size.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            EXPECT_EQ(result.pixelColor(corner).alpha(), 0) << size.width() << " corner " << corner.x() << "," << corner.y();
        EXPECT_EQ(result.pixelColor(size.width() / 10, size.height() / 2).alpha(), 0) << "background beside the character";
        EXPECT_EQ(result.pixelColor(size.width() / 2, size.height() * 2 / 5).alpha(), 255) << "face";
        EXPECT_EQ(result.pixelColor(size.width() / 2, size.height() * 3 / 4).alpha(), 255) << "body";
        EXPECT_EQ(result.pixelColor(size.width() / 2, size.height() * 2 / 5).rgb(), picture.pixelColor(size.width() / 2, size.height() * 2 / 5).rgb())
            << "the character's colours stay";
    }
}

TEST_F(CharacterImageProcessorTest, NothingToSeparateIsForegroundNotFound)
{
    // Given pictures with nothing to cut out (one colour, a light noise, too small to have an inside), the error is foregroundNotFound with its exact text.
    QImage noisy(200, 150, QImage::Format_RGB32);
    noisy.fill(QColor(40, 200, 120));
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixelColor(x, y, QColor(40 + (x * 7 + y * 3) % 5, 200 - (x + y * 11) % 4, 120));
    QImage uniform(300, 200, QImage::Format_RGB32);
    uniform.fill(QColor(220, 60, 90));
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::black);
    tiny.setPixelColor(1, 1, Qt::white);

    const std::pair<const char *, QImage> rows[] = {{"uniform", uniform}, {"noisy", noisy}, {"tiny", tiny}};
    for (const auto &[name, picture] : rows) {
        try {
            CharacterImageProcessor::pngDataWithBackgroundRemoved(picture);
            ADD_FAILURE() << name << ": no error";
        } catch (const AppearanceError &error) {
            EXPECT_EQ(error.kind(), AppearanceError::Kind::foregroundNotFound) << name;
            EXPECT_EQ(error.localizedDescription(),
                      QStringLiteral("이미지에서 배경과 분리할 캐릭터를 찾지 못했어요. 다른 이미지를 선택하거나 배경 자동 제거를 꺼 주세요."))
                << name;
        }
    }
}

TEST_F(CharacterImageProcessorTest, TransparentPixelsStayBackground)
{
    // Given a character already on a transparent background, it stays opaque and the transparent area stays transparent.
    QImage picture(200, 160, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(200, 40, 40));
        painter.drawEllipse(QPointF(100, 80), 40, 40);
    }
    const QImage result = decoded(CharacterImageProcessor::pngDataWithBackgroundRemoved(picture));
    EXPECT_EQ(result.size(), picture.size());
    EXPECT_EQ(result.pixelColor(100, 80).alpha(), 255);
    EXPECT_EQ(result.pixelColor(20, 80).alpha(), 0);
}

TEST(AppearanceErrorTest, Descriptions)
{
    // Given each error case, its description is the exact Korean text.
    const std::pair<AppearanceError::Kind, const char16_t *> rows[] = {
        {AppearanceError::Kind::unsupportedImage, u"이 이미지 파일을 읽을 수 없어요. PNG, JPG 또는 HEIC 파일을 선택해 주세요."},
        {AppearanceError::Kind::foregroundNotFound,
         u"이미지에서 배경과 분리할 캐릭터를 찾지 못했어요. 다른 이미지를 선택하거나 배경 자동 제거를 꺼 주세요."},
        {AppearanceError::Kind::backgroundRemovalFailed,
         u"이미지 배경을 제거하지 못했어요. 다른 이미지를 선택하거나 배경 자동 제거를 꺼 주세요."},
    };
    for (const auto &[kind, text] : rows) {
        const AppearanceError error(kind);
        EXPECT_EQ(error.localizedDescription(), QString::fromUtf16(text));
        EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf16(text));
    }
}

} // namespace
