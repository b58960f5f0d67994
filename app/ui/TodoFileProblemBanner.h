#pragma once

#include "ui/PlannerStyle.h"
#include "ui/RoundedCard.h"

class QLabel;
class QPushButton;
class TodoStore;

// What a planner surface says at its top while something is wrong with the
// todo file (TodoStore::fileProblem): "할 일 파일을 읽을 수 없어요" with why,
// and that nothing is saved until it reads; or "바뀐 내용을 저장하지
// 못했어요" with why. While the file does not read and "Backups" holds a
// good copy, a button puts that copy back (TodoStore::restoreNewestBackup);
// the damaged file is kept aside. Hidden while the file is fine. Follows
// the store by itself. Main thread only; the store outlives it.
class TodoFileProblemBanner : public RoundedCard
{
    Q_OBJECT

public:
    explicit TodoFileProblemBanner(TodoStore &store, QWidget *parent = nullptr);

    void setPlannerStyle(const PlannerStyle &style);

    QString headline() const;
    QString detail() const;
    // Shown while a good copy can be restored.
    QPushButton &restoreButton() const { return *m_restore; }

private:
    void storeChanged();

    TodoStore &m_store;
    PlannerStyle m_style;
    QLabel *m_headline;
    QLabel *m_detail;
    QPushButton *m_restore;
};
