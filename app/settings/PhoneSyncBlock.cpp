#include "settings/PhoneSyncBlock.h"

#include "model/PhoneSync.h"
#include "settings/PairingQrView.h"
#include "settings/SettingsControls.h"
#include "ui/DateText.h"
#include "ui/ToggleSwitch.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

PhoneSyncBlock::PhoneSyncBlock(PhoneSync &sync, QWidget *parent)
    : QWidget(parent), m_sync(sync)
{
    setAccessibleName(QStringLiteral("iPhone 연동"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *header = new QHBoxLayout;
    m_title = new QLabel(QStringLiteral("iPhone 연동"), this);
    m_switch = new ToggleSwitch(QStringLiteral("iPhone 연동"), this);
    header->addWidget(m_title);
    header->addStretch(1);
    header->addWidget(m_switch);
    layout->addLayout(header);
    m_error = errorLabel({}, this);
    layout->addWidget(m_error);

    m_details = new QWidget(this);
    auto *details = new QVBoxLayout(m_details);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(10);
    m_explanation = secondaryLabel(PhoneSyncBlockState::explanation, m_details);
    details->addWidget(m_explanation);

    // The offered code: digits to type, or the QR code to scan.
    m_codeBlock = new QWidget(m_details);
    auto *codeRow = new QHBoxLayout(m_codeBlock);
    codeRow->setContentsMargins(0, 0, 0, 0);
    codeRow->setSpacing(16);
    auto *codeColumn = new QVBoxLayout;
    codeColumn->setSpacing(4);
    m_code = new QLabel(m_codeBlock);
    m_code->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_code->setAccessibleName(QStringLiteral("연결 코드"));
    m_codeHint = secondaryLabel({}, m_codeBlock);
    m_expiry = secondaryLabel(QString(), m_codeBlock);
    // The expiry counts down while a code shows.
    m_expiryTimer = new QTimer(this);
    m_expiryTimer->setInterval(1000);
    connect(m_expiryTimer, &QTimer::timeout, this, &PhoneSyncBlock::showExpiry);
    m_cancel = settingsButton(QStringLiteral("취소"), m_codeBlock);
    m_cancel->setAccessibleName(QStringLiteral("연결 코드 취소"));
    codeColumn->addWidget(m_code);
    codeColumn->addWidget(m_codeHint);
    codeColumn->addWidget(m_expiry);
    codeColumn->addSpacing(4);
    codeColumn->addWidget(m_cancel, 0, Qt::AlignLeft);
    codeColumn->addStretch(1);
    codeRow->addLayout(codeColumn, 1);
    m_qr = new PairingQrView([this](const QByteArray &text) { return m_sync.qrCode(text); }, m_codeBlock);
    m_qr->setFixedSize(m_qr->sizeHint());
    codeRow->addWidget(m_qr, 0, Qt::AlignTop);
    details->addWidget(m_codeBlock);

    m_newCode = settingsButton(QStringLiteral("연결 코드 만들기"), m_details);
    details->addWidget(m_newCode, 0, Qt::AlignLeft);

    auto *connectionRow = new QHBoxLayout;
    auto *connectionColumn = new QVBoxLayout;
    connectionColumn->setSpacing(2);
    m_connection = new QLabel(m_details);
    m_connection->setWordWrap(true);
    m_lastConnection = secondaryLabel({}, m_details);
    connectionColumn->addWidget(m_connection);
    connectionColumn->addWidget(m_lastConnection);
    m_disconnect = settingsButton(QStringLiteral("연결 해제"), m_details);
    connectionRow->addLayout(connectionColumn, 1);
    connectionRow->addWidget(m_disconnect, 0, Qt::AlignVCenter);
    details->addLayout(connectionRow);
    layout->addWidget(m_details);

    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_sync.setEnabled(on); });
    connect(m_newCode, &QPushButton::clicked, this, [this] { m_sync.beginPairing(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_sync.cancelPairing(); });
    connect(m_disconnect, &QPushButton::clicked, this, [this] { m_sync.disconnectAllDevices(); });
    m_sync.observeChanges(this, [this] { refresh(); });
    refresh();
}

void PhoneSyncBlock::setPlannerStyle(const PlannerStyle &style)
{
    m_switch->setPalette(style.palette);
    m_title->setFont(style.font(13, QFont::Bold));
    for (QLabel *label : {m_error, m_explanation, m_codeHint, m_connection, m_lastConnection})
        label->setFont(style.font(11));
    m_expiry->setFont(style.font(10));
    for (QPushButton *control : {m_cancel, m_newCode, m_disconnect})
        control->setFont(style.font(12, QFont::DemiBold));
    QFont code = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    code.setPixelSize(28);
    code.setWeight(QFont::DemiBold);
    code.setLetterSpacing(QFont::AbsoluteSpacing, 5);
    m_code->setFont(code);
}

void PhoneSyncBlock::showExpiry()
{
    m_expiry->setText(m_state.pairingCodeExpiresAt
                          ? PhoneSyncBlockState::expiryText(*m_state.pairingCodeExpiresAt, InstantClock::now())
                          : QString());
}

void PhoneSyncBlock::refresh()
{
    const PhoneSyncBlockState next =
        PhoneSyncBlockState::of(PhoneSyncBlockState::Values::of(m_sync), DateText::userLocale());
    const bool codeAppeared = next.pairingCode && next.pairingCode != m_state.pairingCode;
    m_state = next;

    m_switch->setChecked(m_state.isSwitchOn);
    m_error->setText(m_state.securityError.value_or(QString()));
    m_error->setVisible(m_state.securityError.has_value());
    m_details->setVisible(m_state.showsDetails);
    m_codeBlock->setVisible(m_state.pairingCode.has_value());
    m_code->setText(PhoneSyncBlockState::groupedCode(m_state.pairingCode.value_or(QString())));
    showExpiry();
    if (m_state.pairingCodeExpiresAt)
        m_expiryTimer->start();
    else
        m_expiryTimer->stop();
    m_qr->setText(m_state.pairingQrText.value_or(QString()));
    m_qr->setVisible(m_state.pairingQrText.has_value());
    m_codeHint->setText(m_state.pairingQrText ? QStringLiteral("iPhone 앱의 컴퓨터 연동 화면에 입력하거나 QR 코드를 찍으세요")
                                              : QStringLiteral("iPhone 앱의 컴퓨터 연동 화면에 입력"));
    m_newCode->setVisible(m_state.offersNewCode);
    m_connection->setText(m_state.connectionText);
    m_lastConnection->setText(m_state.lastConnectionText.value_or(QString()));
    m_lastConnection->setVisible(m_state.lastConnectionText.has_value());
    m_disconnect->setVisible(m_state.lastConnectionText.has_value());
    if (codeAppeared)
        Q_EMIT pairingCodeShown();
}
