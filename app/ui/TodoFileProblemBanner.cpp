#include "ui/TodoFileProblemBanner.h"

#include "model/TodoStore.h"
#include "ui/DateText.h"
#include "ui/TextColor.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The warning ink: the deadline marker's red, dark enough on white to read.
QColor warningInk(const ThemePalette &palette)
{
    return palette.isDark ? QColor::fromRgbF(1.0f, 0.55f, 0.53f) : QColor::fromRgbF(0.72f, 0.20f, 0.10f);
}

} // namespace

TodoFileProblemBanner::TodoFileProblemBanner(TodoStore &store, QWidget *parent)
    : RoundedCard(parent),
      m_store(store),
      m_headline(new QLabel(this)),
      m_detail(new QLabel(this)),
      m_restore(new QPushButton(this))
{
    setAccessibleName(QStringLiteral("할 일 파일 문제"));
    m_headline->setWordWrap(true);
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_restore->setCursor(Qt::PointingHandCursor);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_headline);
    layout->addWidget(m_detail);
    layout->addWidget(m_restore, 0, Qt::AlignLeft);
    connect(m_restore, &QPushButton::clicked, this, [this] { m_store.restoreNewestBackup(); });
    connect(&m_store, &TodoStore::stateChanged, this, &TodoFileProblemBanner::storeChanged);
    storeChanged();
}

void TodoFileProblemBanner::setPlannerStyle(const PlannerStyle &style)
{
    m_style = style;
    const ThemePalette &palette = style.palette;
    const QColor ink = warningInk(palette);
    setLook(palette.isDark ? palette.cardFill(0.96) : QColor(255, 244, 241), ThemePalette::withOpacity(ink, 0.45),
            style.px(10));
    const int padding = style.pxRounded(9);
    layout()->setContentsMargins(padding, style.pxRounded(7), padding, style.pxRounded(8));
    layout()->setSpacing(style.pxRounded(3));
    m_headline->setFont(style.font(12, QFont::ExtraBold));
    setTextColor(*m_headline, ink);
    m_detail->setFont(style.font(11));
    setTextColor(*m_detail, palette.primaryText);
    m_restore->setFont(style.font(11, QFont::Bold));
    m_restore->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: %2px;"
                                            " padding: %3px %4px; } QPushButton:focus { border: 2px solid %5; }")
                                 .arg(palette.accent.name())
                                 .arg(style.pxRounded(7))
                                 .arg(style.pxRounded(4))
                                 .arg(style.pxRounded(10))
                                 .arg(palette.primaryText.name()));
}

QString TodoFileProblemBanner::headline() const
{
    return m_headline->text();
}

QString TodoFileProblemBanner::detail() const
{
    return m_detail->text();
}

void TodoFileProblemBanner::storeChanged()
{
    const std::optional<TodoStore::FileProblem> problem = m_store.fileProblem();
    setVisible(problem.has_value());
    if (!problem)
        return;
    const bool unreadable = problem->kind == TodoStore::FileProblem::Kind::unreadable;
    m_headline->setText(unreadable ? QStringLiteral("할 일 파일을 읽을 수 없어요")
                                   : QStringLiteral("바뀐 내용을 저장하지 못했어요"));
    m_detail->setText(unreadable ? problem->reason + QStringLiteral(". 고치거나 되살릴 때까지 바꾼 내용은 저장하지 않아요.")
                                 : problem->reason + QStringLiteral(". 방금 바꾼 내용은 되돌려 두었어요."));
    const std::optional<TodoFileBackups::Copy> backup = unreadable ? m_store.newestBackup() : std::nullopt;
    m_restore->setVisible(backup.has_value());
    if (backup) {
        const QDateTime written = InstantClock::toDateTime(backup->writtenAt);
        m_restore->setText(QStringLiteral("백업에서 되살리기"));
        m_restore->setToolTip(QStringLiteral("%1에 저장한 할 일 %2개로 되살려요. 지금 파일은 Backups 폴더에 남겨 둬요.")
                                  .arg(DateText::dateTime(written))
                                  .arg(backup->todoCount));
        m_restore->setAccessibleDescription(m_restore->toolTip());
        m_detail->setText(m_detail->text() + QStringLiteral(" 백업: %1, 할 일 %2개.")
                                                 .arg(DateText::dateTime(written))
                                                 .arg(backup->todoCount));
    }
    setAccessibleDescription(m_headline->text() + QStringLiteral(". ") + m_detail->text());
}
