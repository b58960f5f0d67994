#pragma once

#include "settings/CalendarServerBlockState.h"
#include "ui/PlannerStyle.h"

#include <QWidget>

class CalendarServerSync;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings' "캘린더 서버 (CalDAV)": the account form (서버 주소, 사용자,
// 비밀번호 — a password field whose text is never shown and goes only to
// the sync, which keeps it in the secret store — plain http only with its
// checkbox and a warning, and "연결"), then the list chooser (the server's
// task lists, or a new "제다주르"), and once a list is chosen the last sync
// and its result with "지금 동기화"; "연결 해제" while an account is
// connected. A server refused for its certificate shows the certificate's
// fingerprint and "이 인증서 신뢰", which connects again trusting it. It
// follows every status the sync publishes, also those it did not cause.
class CalendarServerBlock : public QWidget
{
    Q_OBJECT

public:
    explicit CalendarServerBlock(CalendarServerSync &sync, QWidget *parent = nullptr);

    void setPlannerStyle(const PlannerStyle &style);
    const CalendarServerBlockState &state() const { return m_state; }

    QLineEdit &serverField() const { return *m_server; }
    QLineEdit &userField() const { return *m_user; }
    QLineEdit &passwordField() const { return *m_password; }

private:
    void refresh();
    void connectAccount(const QString &trustedCertificate);
    void useChosenList();
    // The lists offered, and after them the new list.
    void fillListChooser();

    CalendarServerSync &m_sync;
    CalendarServerBlockState m_state;
    QLabel *m_title;
    QLabel *m_explanation;
    QLabel *m_progress;
    QWidget *m_form;
    QList<QLabel *> m_fieldLabels;
    QLineEdit *m_server;
    QLineEdit *m_user;
    QLineEdit *m_password;
    QCheckBox *m_allowsHttp;
    QLabel *m_httpWarning;
    QPushButton *m_connect;
    QLabel *m_error;
    QWidget *m_certificate;
    QLabel *m_certificateCaption;
    QLabel *m_fingerprint;
    QPushButton *m_trust;
    QLabel *m_account;
    QWidget *m_chooser;
    QComboBox *m_lists;
    QPushButton *m_useList;
    QLabel *m_list;
    QLabel *m_lastSync;
    QLabel *m_result;
    QPushButton *m_syncNow;
    QPushButton *m_disconnect;
};
