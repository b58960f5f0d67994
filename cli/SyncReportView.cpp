#include "SyncReportView.h"

#include "TodoFieldText.h"
#include "TodoListView.h"

using Role = TerminalStyle::Role;
using Side = SyncChangeReport::Side;
using Change = SyncChangeReport::Change;
using Conflict = SyncChangeReport::Conflict;

namespace {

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
    const QString winner = sideName(otherSide(conflict.loser));
    switch (conflict.kind) {
    case Conflict::Kind::changeLost: return QStringLiteral("%1에서 고친 값이 %2의 값에 밀렸어요").arg(loser, winner);
    case Conflict::Kind::editLostToDeletion:
        return QStringLiteral("%1의 변경이 %2의 삭제에 밀려 할 일이 없어졌어요").arg(loser, winner);
    case Conflict::Kind::deletionLost: return QStringLiteral("%1에서 지웠지만 %2에서 고쳐서 남았어요").arg(loser, winner);
    }
    Q_UNREACHABLE();
}

} // namespace

QString SyncReportView::shortValue(const QString &text)
{
    QString line = text;
    line.replace(u'\n', QStringLiteral(" / "));
    if (line.size() <= longestValue)
        return line;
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
    if (report.isEmpty())
        return {QStringLiteral("바뀐 것이 없어요.")};
    QStringList lines;
    for (Side side : {Side::local, Side::remote})
        appendChanges(lines, side, report.changes(side));
    if (!report.conflicts().isEmpty()) {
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
        if (conflict.kept)
            line += QStringLiteral(", 남은 값: %1").arg(shortValue(TodoFieldText::value(*conflict.kept, field)));
        lines.append(line);
    }
}
