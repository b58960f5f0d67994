#pragma once

#include "SyncChangeReport.h"
#include "TerminalStyle.h"

#include <QJsonObject>
#include <QStringList>

// The text `peer pull|push|sync` print under their summary line: what the
// sync added, changed (with the fields) and deleted on this computer and on
// the server, then every conflict with the values that lost and the values
// kept. One line says when nothing changed.
class SyncReportView
{
public:
    explicit SyncReportView(const TerminalStyle &style) : m_style(style) {}

    QStringList lines(const SyncChangeReport &report) const;
    // For scripts (`--json`): {"changes": {"local": [...], "server": [...]},
    // "conflicts": [...]}. A change has "kind" (added, changed, deleted),
    // "id", "title" and "fields" (the todo file's keys); a conflict has
    // "kind" (changeLost, editLostToDeletion, deletionLost), "loser" (local,
    // server), "id", "title", "fields", and "lost" and "kept": those fields'
    // values as `list --json` writes them, or the whole todo when "fields"
    // is empty (a lost deletion, a lost todo the losing side had added);
    // "kept" is null when the todo is gone.
    static QJsonObject json(const SyncChangeReport &report);

    // A value on one line: line breaks shown as " / ", long texts cut.
    static QString shortValue(const QString &text);

private:
    void appendChanges(QStringList &lines, SyncChangeReport::Side side, const QList<SyncChangeReport::Change> &changes) const;
    void appendConflict(QStringList &lines, const SyncChangeReport::Conflict &conflict) const;
    QString todoName(const TodoItem &item) const;

    const TerminalStyle &m_style;
};
