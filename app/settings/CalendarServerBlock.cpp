#include "settings/CalendarServerBlock.h"

#include "model/CalendarServerSync.h"
#include "settings/SettingsControls.h"
#include "ui/DateText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString newListText = QStringLiteral("새 목록 “제다주르” 만들기");

QLineEdit *field(const QString &name, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setAccessibleName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace

CalendarServerBlock::CalendarServerBlock(CalendarServerSync &sync, QWidget *parent)
    : QWidget(parent), m_sync(sync)
{
    setAccessibleName(CalendarServerBlockState::title);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = new QLabel(CalendarServerBlockState::title, this);
    m_explanation = secondaryLabel(CalendarServerBlockState::explanation, this);
    m_progress = secondaryLabel({}, this);
    layout->addWidget(m_title);
    layout->addWidget(m_explanation);

    m_form = new QWidget(this);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(6);
    m_server = field(QStringLiteral("서버 주소"), QStringLiteral("https://dav.example.com/"), m_form);
    m_user = field(QStringLiteral("사용자"), {}, m_form);
    m_password = field(QStringLiteral("비밀번호"), {}, m_form);
    m_password->setEchoMode(QLineEdit::Password);
    int row = 0;
    for (QLineEdit *edit : {m_server, m_user, m_password}) {
        auto *label = new QLabel(edit->accessibleName(), m_form);
        label->setBuddy(edit);
        m_fieldLabels.append(label);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row++, 1);
    }
    fields->setColumnStretch(1, 1);
    form->addLayout(fields);
    m_allowsHttp = new QCheckBox(QStringLiteral("암호화하지 않는 http 주소 허용"), m_form);
    m_allowsHttp->setAccessibleName(m_allowsHttp->text());
    m_httpWarning = errorLabel(CalendarServerBlockState::httpWarning, m_form);
    m_httpWarning->setVisible(false);
    m_connect = settingsButton(QStringLiteral("연결"), m_form);
    m_connect->setAccessibleName(QStringLiteral("캘린더 서버 연결"));
    form->addWidget(m_allowsHttp);
    form->addWidget(m_httpWarning);
    form->addWidget(m_connect, 0, Qt::AlignLeft);
    layout->addWidget(m_form);
    layout->addWidget(m_progress);

    m_error = errorLabel({}, this);
    layout->addWidget(m_error);

    // The fingerprint to compare with what the server's administrator says.
    m_certificate = new QWidget(this);
    auto *certificate = new QVBoxLayout(m_certificate);
    certificate->setContentsMargins(0, 0, 0, 0);
    certificate->setSpacing(6);
    m_certificateCaption = secondaryLabel(CalendarServerBlockState::certificateCaption, m_certificate);
    m_fingerprint = new QLabel(m_certificate);
    m_fingerprint->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_trust = settingsButton(QStringLiteral("이 인증서 신뢰"), m_certificate);
    certificate->addWidget(m_certificateCaption);
    certificate->addWidget(m_fingerprint);
    certificate->addWidget(m_trust, 0, Qt::AlignLeft);
    layout->addWidget(m_certificate);

    m_account = new QLabel(this);
    m_account->setWordWrap(true);
    m_account->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_account);

    m_chooser = new QWidget(this);
    auto *chooser = new QHBoxLayout(m_chooser);
    chooser->setContentsMargins(0, 0, 0, 0);
    m_lists = new QComboBox(m_chooser);
    m_lists->setAccessibleName(QStringLiteral("할 일 목록"));
    m_useList = settingsButton(QStringLiteral("이 목록 사용"), m_chooser);
    chooser->addWidget(m_lists, 1);
    chooser->addWidget(m_useList);
    layout->addWidget(m_chooser);

    m_list = new QLabel(this);
    m_list->setWordWrap(true);
    m_lastSync = secondaryLabel({}, this);
    m_result = secondaryLabel({}, this);
    layout->addWidget(m_list);
    layout->addWidget(m_lastSync);
    layout->addWidget(m_result);

    auto *actions = new QHBoxLayout;
    m_syncNow = settingsButton(QStringLiteral("지금 동기화"), this);
    m_disconnect = settingsButton(QStringLiteral("연결 해제"), this);
    m_disconnect->setAccessibleName(QStringLiteral("캘린더 서버 연결 해제"));
    actions->addWidget(m_syncNow);
    actions->addWidget(m_disconnect);
    actions->addStretch(1);
    layout->addLayout(actions);

    connect(m_allowsHttp, &QCheckBox::toggled, m_httpWarning, &QWidget::setVisible);
    connect(m_connect, &QPushButton::clicked, this, [this] { connectAccount({}); });
    connect(m_trust, &QPushButton::clicked, this, [this] { connectAccount(m_sync.status().refusedCertificate); });
    connect(m_useList, &QPushButton::clicked, this, &CalendarServerBlock::useChosenList);
    // A sync asked while one runs is one more, after it.
    connect(m_syncNow, &QPushButton::clicked, this, [this] { m_sync.syncNow(); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_sync.disconnectAccount(); });
    m_sync.observeChanges(this, [this] { refresh(); });
    refresh();
}

void CalendarServerBlock::setPlannerStyle(const PlannerStyle &style)
{
    m_title->setFont(style.font(13, QFont::Bold));
    for (QLabel *label : {m_explanation, m_progress, m_httpWarning, m_error, m_certificateCaption, m_account, m_list,
                          m_lastSync, m_result})
        label->setFont(style.font(11));
    for (QLabel *label : std::as_const(m_fieldLabels))
        label->setFont(style.font(11));
    for (QWidget *entry : std::initializer_list<QWidget *>{m_server, m_user, m_password, m_allowsHttp, m_lists})
        entry->setFont(style.font(11));
    for (QPushButton *control : {m_connect, m_trust, m_useList, m_syncNow, m_disconnect})
        control->setFont(style.font(12, QFont::DemiBold));
    QFont fingerprint = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fingerprint.setPixelSize(12);
    m_fingerprint->setFont(fingerprint);
}

void CalendarServerBlock::connectAccount(const QString &trustedCertificate)
{
    if (!m_state.isIdle || m_server->text().trimmed().isEmpty())
        return;
    m_sync.connectAccount(m_server->text().trimmed(), m_user->text(), m_password->text(), m_allowsHttp->isChecked(),
                          trustedCertificate);
}

void CalendarServerBlock::useChosenList()
{
    if (!m_state.isIdle)
        return;
    const int index = m_lists->currentIndex();
    const QList<CalDAVState::List> &lists = m_sync.status().lists;
    if (index >= 0 && index < lists.size())
        m_sync.chooseList(lists[index]);
    else
        m_sync.createList();
}

void CalendarServerBlock::fillListChooser()
{
    QStringList names;
    for (const CalDAVState::List &list : m_sync.status().lists)
        names.append(list.name.isEmpty() ? list.url : list.name);
    names.append(newListText);
    QStringList shown;
    for (int i = 0; i < m_lists->count(); ++i)
        shown.append(m_lists->itemText(i));
    if (shown != names) {
        m_lists->clear();
        m_lists->addItems(names);
    }
}

void CalendarServerBlock::refresh()
{
    const CalDAVStatus &status = m_sync.status();
    const bool hadFocus = m_form->isAncestorOf(focusWidget()) || m_chooser->isAncestorOf(focusWidget());
    m_state = CalendarServerBlockState::of(status, DateText::userLocale());

    m_progress->setText(m_state.progressText.value_or(QString()));
    m_progress->setVisible(m_state.progressText.has_value());
    m_form->setVisible(m_state.showsAccountForm);
    // Connected: the password has gone to the secret store and is not kept here.
    if (status.account)
        m_password->clear();
    m_error->setText(m_state.errorText.value_or(QString()));
    m_error->setVisible(m_state.errorText.has_value());
    m_certificate->setVisible(m_state.fingerprintText.has_value() && m_state.showsAccountForm);
    m_fingerprint->setText(m_state.fingerprintText.value_or(QString()));
    m_account->setText(m_state.accountText.value_or(QString()));
    m_account->setVisible(m_state.accountText.has_value());
    m_chooser->setVisible(m_state.showsListChooser);
    if (m_state.showsListChooser)
        fillListChooser();
    m_list->setText(m_state.listText.value_or(QString()));
    m_list->setVisible(m_state.listText.has_value());
    m_lastSync->setText(m_state.lastSyncText.value_or(QString()));
    m_lastSync->setVisible(m_state.lastSyncText.has_value());
    m_result->setText(m_state.resultText.value_or(QString()));
    m_result->setVisible(m_state.resultText.has_value());
    m_result->setProperty("secondary", !m_state.resultIsError);
    m_result->setProperty("error", m_state.resultIsError);
    m_result->style()->unpolish(m_result);
    m_result->style()->polish(m_result);
    m_syncNow->setVisible(m_state.listText.has_value());
    m_disconnect->setVisible(m_state.accountText.has_value());

    // The keyboard follows the step: from the form to the lists, from the
    // lists to "지금 동기화".
    const auto holdsFocus = [this](QWidget *area) { return area->isVisible() && area->isAncestorOf(focusWidget()); };
    if (hadFocus && !holdsFocus(m_form) && !holdsFocus(m_chooser)) {
        if (m_state.showsListChooser)
            m_lists->setFocus(Qt::OtherFocusReason);
        else if (m_state.listText)
            m_syncNow->setFocus(Qt::OtherFocusReason);
    }
}
