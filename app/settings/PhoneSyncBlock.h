#pragma once

#include "settings/PhoneSyncBlockState.h"
#include "ui/PlannerStyle.h"

#include <QWidget>

class PairingQrView;
class PhoneSync;
class QLabel;
class QTimer;
class QPushButton;
class ToggleSwitch;

// The settings' "iPhone 연동": a switch bound to phone sync's
// isEnabled and, while it is on, the explanation, the offered pairing code
// (selectable, in two groups of five, with its QR code, the time left
// counting down each second ("4:59 후 만료") and "취소") or "연결 코드
// 만들기", and the connected phone with "연결 해제". It follows every
// change phone sync publishes, also those it did not cause (a phone
// pairing while the window is open).
class PhoneSyncBlock : public QWidget
{
    Q_OBJECT

public:
    PhoneSyncBlock(PhoneSync &sync, QWidget *parent = nullptr);

    void setPlannerStyle(const PlannerStyle &style);
    const PhoneSyncBlockState &state() const { return m_state; }

    ToggleSwitch &enabledSwitch() const { return *m_switch; }
    QPushButton &newCodeButton() const { return *m_newCode; }
    PairingQrView &qrView() const { return *m_qr; }

Q_SIGNALS:
    // A new code is on screen: the window brings it into view.
    void pairingCodeShown();

private:
    void refresh();
    // The line under the code, counting down to its expiry.
    void showExpiry();

    PhoneSync &m_sync;
    PhoneSyncBlockState m_state;
    ToggleSwitch *m_switch;
    QLabel *m_title;
    QLabel *m_error;
    QWidget *m_details;
    QLabel *m_explanation;
    QWidget *m_codeBlock;
    QLabel *m_code;
    QLabel *m_codeHint;
    QLabel *m_expiry;
    QTimer *m_expiryTimer;
    QPushButton *m_cancel;
    PairingQrView *m_qr;
    QPushButton *m_newCode;
    QLabel *m_connection;
    QLabel *m_lastConnection;
    QPushButton *m_disconnect;
};
