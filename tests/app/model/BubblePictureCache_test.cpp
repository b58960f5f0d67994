// The first speech bubble kept between starts: found only under the exact
// message, colour and pixel ratio it was drawn for; a torn or damaged file
// is a miss, never a wrong picture; the files are the user's alone.
#include "model/BubblePictureCache.h"

#include "FaultyFileSystem.h"
#include "PosixError.h"
#include "TodoTestSupport.h"
#include "WidgetTestSupport.h"
#include "widget/SpeechBubble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const TodoBubbleMessage nextTask{QStringLiteral("다음 할 일: "), QStringLiteral("장보기"), QString()};
const TodoBubbleMessage count{QStringLiteral("할 일이 "), QStringLiteral("3개"), QStringLiteral(" 남았어!")};
const QColor accent(0xff, 0x6b, 0x9a);

unsigned modeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class BubblePictureCacheTest : public ::testing::Test
{
protected:
    QApplication &application = offscreenWidgetApplication();
    TestFolder folder;
    const BubblePictureCache cache{folder.path(QStringLiteral("cache/bubbles"))};
    const QImage nextTaskPicture = SpeechBubble::picture(nextTask, accent, 2);
    const QImage countPicture = SpeechBubble::picture(count, accent, 1);
};

TEST_F(BubblePictureCacheTest, KeptPictureIsFoundOnlyUnderItsOwnKey)
{
    // Given one picture kept per kind, each comes back pixel for pixel at its ratio, and any other key misses.
    cache.keep(nextTask, accent, true, nextTaskPicture);
    cache.keep(count, accent, false, countPicture);

    const std::optional<QImage> found = cache.find(nextTask, accent, 2, true);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, nextTaskPicture);
    EXPECT_EQ(found->devicePixelRatio(), 2);
    EXPECT_EQ(cache.find(count, accent, 1, false), countPicture);

    EXPECT_FALSE(cache.find(nextTask, accent, 1, true)) << "another pixel ratio";
    EXPECT_FALSE(cache.find(nextTask, QColor(Qt::blue), 2, true)) << "another colour";
    EXPECT_FALSE(cache.find({nextTask.leading, QStringLiteral("장보기!"), {}}, accent, 2, true)) << "another title";
    EXPECT_FALSE(cache.find({nextTask.leading + nextTask.emphasis, {}, {}}, accent, 2, true))
        << "the same text in other runs";
    EXPECT_FALSE(cache.find(nextTask, accent, 2, false)) << "the other kind's picture";

    // A new picture of a kind replaces the old one.
    const QImage later = SpeechBubble::picture(count, accent, 2);
    cache.keep(count, accent, false, later);
    EXPECT_FALSE(cache.find(count, accent, 1, false));
    EXPECT_EQ(cache.find(count, accent, 2, false), later);
}

TEST_F(BubblePictureCacheTest, DamagedFileIsAMiss)
{
    // Given the kept file torn, truncated, grown, with a changed pixel or header byte, or gone, nothing is found.
    cache.keep(nextTask, accent, true, nextTaskPicture);
    const QString path = QDir(cache.folder()).filePath(QDir(cache.folder()).entryList(QDir::Files).value(0));
    const QByteArray kept = readFile(path);
    ASSERT_GT(kept.size(), 1000);
    const struct {
        const char *name;
        std::function<QByteArray(QByteArray)> damage;
    } cases[] = {
        {"empty", [](QByteArray) { return QByteArray(); }},
        {"header only", [](QByteArray bytes) { return bytes.left(48); }},
        {"torn", [](QByteArray bytes) { return bytes.left(bytes.size() / 2); }},
        {"grown", [](QByteArray bytes) { return bytes + "x"; }},
        {"a pixel changed", [](QByteArray bytes) { bytes[bytes.size() - 5] = char(bytes[bytes.size() - 5] ^ 1); return bytes; }},
        {"another magic", [](QByteArray bytes) { bytes[0] = 'Z'; return bytes; }},
        {"a huge width", [](QByteArray bytes) { bytes[24] = bytes[25] = bytes[26] = bytes[27] = char(0xff); return bytes; }},
        {"zeros", [](QByteArray bytes) { return QByteArray(bytes.size(), '\0'); }},
    };
    for (const auto &testCase : cases) {
        writeFile(path, testCase.damage(kept));
        EXPECT_FALSE(cache.find(nextTask, accent, 2, true)) << testCase.name;
    }
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_FALSE(cache.find(nextTask, accent, 2, true)) << "a folder in its place";
    cache.keep(nextTask, accent, true, nextTaskPicture);
    EXPECT_FALSE(cache.find(nextTask, accent, 2, true)) << "a folder is not replaced";
}

TEST_F(BubblePictureCacheTest, FilesAreTheUsersAloneAndClearRemovesThem)
{
    // Given a kept picture, its folder is 0700 and its file 0600; clearing removes both, also when already gone.
    cache.keep(nextTask, accent, true, nextTaskPicture);
    EXPECT_EQ(modeOf(cache.folder()), 0700u);
    const QStringList files = QDir(cache.folder()).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1) << "no temporary file left";
    EXPECT_EQ(modeOf(QDir(cache.folder()).filePath(files.first())), 0600u);

    cache.clear();
    EXPECT_FALSE(QFileInfo::exists(cache.folder()));
    EXPECT_FALSE(cache.find(nextTask, accent, 2, true));
    EXPECT_NO_THROW(cache.clear());
}

TEST_F(BubblePictureCacheTest, EveryStepGoesThroughItsFileSystemAndAFailedOneIsAMiss)
{
    // Given the cache on a file system that records and fails steps, keeping and finding use only it, and a failed step keeps nothing and finds nothing.
    using Operation = FaultyFileSystem::Operation;
    FaultyFileSystem files;
    const BubblePictureCache faulty(folder.path(QStringLiteral("faulty")), files);
    faulty.keep(nextTask, accent, true, nextTaskPicture);
    EXPECT_EQ(files.count(Operation::createFolder), 1);
    EXPECT_EQ(files.count(Operation::closeTemporary), 1) << "written without a sync";
    EXPECT_EQ(files.count(Operation::syncTemporary), 0);
    EXPECT_EQ(files.count(Operation::rename), 1);
    ASSERT_TRUE(faulty.find(nextTask, accent, 2, true));
    EXPECT_EQ(files.count(Operation::read), 1);

    files.setFault(FaultyFileSystem::failingAt(Operation::read));
    EXPECT_FALSE(faulty.find(nextTask, accent, 2, true)) << "an unreadable file is a miss";
    files.setFault(FaultyFileSystem::failingAt(Operation::rename));
    EXPECT_NO_THROW(faulty.keep(count, accent, false, countPicture));
    files.setFault({});
    EXPECT_FALSE(faulty.find(count, accent, 1, false));
    EXPECT_TRUE(faulty.find(nextTask, accent, 2, true)) << "the other kind stays";
    files.setFault(FaultyFileSystem::failingAt(Operation::remove));
    EXPECT_THROW(faulty.clear(), PosixError);
}

} // namespace
