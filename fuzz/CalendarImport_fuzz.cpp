// The iCalendar import: any bytes are either refused as a whole, with the
// reader's Korean reason, or give todos that are written into a scratch
// todo file and read back from it unchanged; those todos exported and
// imported again are the same todos, and their export is the same bytes.

#include "FileTodoRepository.h"
#include "FuzzSupport.h"
#include "TodoCalendarExport.h"
#include "TodoCalendarImport.h"

#include <QDir>
#include <QTemporaryDir>

namespace {

const Instant now = 800'000'000.5;
const QTimeZone zone("Europe/Berlin");

std::optional<QList<TodoItem>> imported(const QByteArray &bytes)
{
    try {
        return TodoCalendarImport::merge({}, TodoCalendarImport::read(bytes, now, zone).todos, now).items;
    } catch (const TodoCalendarImport::ReadError &) {
        return std::nullopt;
    }
}

// A folder for the scratch file, in memory where the system has one: the
// file is written durably, as the tool writes it.
const QString &scratchFile()
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/calendar-import-fuzz-XXXXXX")
                                                                           : QDir::tempPath() + QStringLiteral("/calendar-import-fuzz-XXXXXX"));
    static const QString file = folder.filePath(QStringLiteral("todos.json"));
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<QList<TodoItem>> items = imported(FuzzSupport::bytes(data, size));
    if (!items)
        return 0;
    const FileTodoRepository repository(scratchFile());
    repository.save(*items);
    FuzzSupport::require(repository.load() == *items, "the imported todos read back from the todo file as they went in");

    const QByteArray exported = TodoCalendarExport::document(*items, zone);
    const std::optional<QList<TodoItem>> again = imported(exported);
    FuzzSupport::require(again.has_value(), "the export of imported todos is refused by the import");
    FuzzSupport::require(*again == *items, "imported todos exported and imported again are other todos");
    FuzzSupport::require(TodoCalendarExport::document(*again, zone) == exported, "the second export is other bytes");
    return 0;
}
