#include "SyncReportView.h"

#include "TodoFieldText.h"
#include "TodoJsonOutput.h"
#include "TodoListView.h"

#include <QJsonArray>
#include <QJsonDocument>

using Role = TerminalStyle::Role;
using Side = SyncChangeReport::Side;
using Change = SyncChangeReport::Change;
using Conflict = SyncChangeReport::Conflict;

namespace {

// The limit counts UTF-16 code units, including the trailing ellipsis.
constexpr qsizetype longestValue = 80;

QString sideName(Side side)
{
    return side == Side::local ? QStringLiteral("이 컴퓨터") : QStringLiteral("서버");
}

Side otherSide(Side side)
{
    return side == Side::local ? Side::remote : Side::local;
}

QString fieldNames(const QList<TodoItemField> &fields)
{
    QStringList names;
    for (TodoItemField field : fields)
        names.append(TodoFieldText::label(field));
    return names.join(QStringLiteral(", "));
}

QString headline(const Conflict &conflict)
{
    const QString loser = sideName(conflict.loser);
    // The winner is always the side that did not lose.
    const QString winner = sideName(otherSide(conflict.loser));
    switch (conflict.kind) {
    case Conflict::Kind::changeLost: return QStringLiteral("%1에서 고친 값이 %2의 값에 밀렸어요").arg(loser, winner);
    case Conflict::Kind::editLostToDeletion:
        return QStringLiteral("%1의 변경이 %2의 삭제에 밀려 할 일이 없어졌어요").arg(loser, winner);
    case Conflict::Kind::deletionLost: return QStringLiteral("%1에서 지웠지만 %2에서 고쳐서 남았어요").arg(loser, winner);
    }
    Q_UNREACHABLE();
}

QString sideKey(Side side)
{
    return side == Side::local ? QStringLiteral("local") : QStringLiteral("server");
}

QString kindKey(Change::Kind kind)
{
    switch (kind) {
    case Change::Kind::added: return QStringLiteral("added");
    case Change::Kind::changed: return QStringLiteral("changed");
    case Change::Kind::deleted: return QStringLiteral("deleted");
    }
    Q_UNREACHABLE();
}

QString kindKey(Conflict::Kind kind)
{
    switch (kind) {
    case Conflict::Kind::changeLost: return QStringLiteral("changeLost");
    case Conflict::Kind::editLostToDeletion: return QStringLiteral("editLostToDeletion");
    case Conflict::Kind::deletionLost: return QStringLiteral("deletionLost");
    }
    Q_UNREACHABLE();
}

// The todo as `list --json` writes it, or only the given fields of it.
QJsonObject todoJson(const TodoItem &item, const QList<TodoItemField> &fields)
{
    const QJsonObject whole = QJsonDocument::fromJson(TodoJsonOutput::object(item)).object();
    if (fields.isEmpty())
        return whole;
    QJsonObject chosen;
    for (TodoItemField field : fields) {
        if (field == TodoItemField::extraFields) {
            chosen.insert(TodoItemFields::key(field), TodoJSONValue(item.extraFields).toJson());
            continue;
        }
        const QString key = TodoItemFields::key(field);
        // An absent optional field is null here, where leaving it out would say nothing.
        chosen.insert(key, whole.value(key).isUndefined() ? QJsonValue(QJsonValue::Null) : whole.value(key));
    }
    return chosen;
}

QJsonObject idAndTitle(const TodoItem &item)
{
    // The id is written braceless and uppercase.
    return {{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces).toUpper()}, {QStringLiteral("title"), item.title}};
}

} // namespace

QJsonObject SyncReportView::json(const SyncChangeReport &report)
{
    QJsonObject changes;
    for (Side side : {Side::local, Side::remote}) {
        QJsonArray list;
        for (const Change &change : report.changes(side)) {
            QJsonObject object = idAndTitle(change.item());
            object.insert(QStringLiteral("kind"), kindKey(change.kind()));
            object.insert(QStringLiteral("fields"), QJsonArray::fromStringList(TodoItemFields::keys(change.fields())));
            list.append(object);
        }
        changes.insert(sideKey(side), list);
    }
    QJsonArray conflicts;
    for (const Conflict &conflict : report.conflicts()) {
        // When a kept version exists, its id and title head the entry.
        QJsonObject object = idAndTitle(conflict.kept ? *conflict.kept : conflict.lost);
        object.insert(QStringLiteral("kind"), kindKey(conflict.kind));
        object.insert(QStringLiteral("loser"), sideKey(conflict.loser));
        object.insert(QStringLiteral("fields"), QJsonArray::fromStringList(TodoItemFields::keys(conflict.fields)));
        object.insert(QStringLiteral("lost"), todoJson(conflict.lost, conflict.fields));
        object.insert(QStringLiteral("kept"), conflict.kept ? QJsonValue(todoJson(*conflict.kept, conflict.fields))
                                                            : QJsonValue(QJsonValue::Null));
        conflicts.append(object);
    }
    return {{QStringLiteral("changes"), changes}, {QStringLiteral("conflicts"), conflicts}};
}

QString SyncReportView::shortValue(const QString &text)
{
    QString line = text;
    // Newlines become " / " so each value stays on one line. This happens before measuring, so the
    // separators count toward the limit.
    line.replace(u'\n', QStringLiteral(" / "));
    if (line.size() <= longestValue)
        return line;
    // A 100-unit line keeps 79 units plus "…", 80 in all. If unit 78 is a high surrogate, the cut
    // moves to 78 so the surrogate pair is not split, and the result is 79.
    qsizetype cut = longestValue - 1;
    if (line.at(cut - 1).isHighSurrogate())
        --cut;
    return line.left(cut) + u'…';
}

QString SyncReportView::todoName(const TodoItem &item) const
{
    return m_style.paint(TodoListView::shortID(item.id), Role::identifier) + QStringLiteral("  ") + item.title;
}

QStringList SyncReportView::lines(const SyncChangeReport &report) const
{
    // An empty report still yields one line, so the caller always prints something.
    if (report.isEmpty())
        return {QStringLiteral("바뀐 것이 없어요.")};
    QStringList lines;
    for (Side side : {Side::local, Side::remote})
        appendChanges(lines, side, report.changes(side));
    if (!report.conflicts().isEmpty()) {
        // The heading carries the conflict count, for example "충돌 2개:".
        lines.append(m_style.paint(QStringLiteral("충돌 %1개:").arg(report.conflicts().size()), Role::heading));
        for (const Conflict &conflict : report.conflicts())
            appendConflict(lines, conflict);
    }
    return lines;
}

void SyncReportView::appendChanges(QStringList &lines, Side side, const QList<Change> &changes) const
{
    if (changes.isEmpty())
        return;
    lines.append(m_style.paint(QStringLiteral("%1에서 바뀐 것 %2개:").arg(sideName(side)).arg(changes.size()), Role::heading));
    for (const Change &change : changes) {
        switch (change.kind()) {
        case Change::Kind::added:
            lines.append(m_style.paint(QStringLiteral("  + 추가  "), Role::added) + todoName(change.item()));
            break;
        case Change::Kind::changed:
            lines.append(m_style.paint(QStringLiteral("  ~ 고침  "), Role::changed) + todoName(change.item())
                         + QStringLiteral(" (%1)").arg(fieldNames(change.fields())));
            break;
        case Change::Kind::deleted:
            lines.append(m_style.paint(QStringLiteral("  - 삭제  "), Role::removed) + todoName(change.item()));
            break;
        }
    }
}

void SyncReportView::appendConflict(QStringList &lines, const Conflict &conflict) const
{
    const TodoItem &shown = conflict.kept ? *conflict.kept : conflict.lost;
    lines.append(m_style.paint(QStringLiteral("  ! 충돌  "), Role::conflict) + todoName(shown) + QStringLiteral(": ")
                 + headline(conflict));
    for (TodoItemField field : conflict.fields) {
        QString line = QStringLiteral("      %1 — 밀린 값: %2")
                           .arg(TodoFieldText::label(field), shortValue(TodoFieldText::value(conflict.lost, field)));
        // "남은 값" appears only when a kept version exists, and each value goes through shortValue.
        if (conflict.kept)
            line += QStringLiteral(", 남은 값: %1").arg(shortValue(TodoFieldText::value(*conflict.kept, field)));
        lines.append(line);
    }
}
