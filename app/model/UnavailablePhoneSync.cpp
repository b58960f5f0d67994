#include "model/UnavailablePhoneSync.h"

#include <QMetaObject>

#include <stdexcept>

UnavailablePhoneSync::UnavailablePhoneSync(const QString &reason)
    : m_error(QStringLiteral("iPhone 연동 기능을 불러오지 못했어요: %1").arg(reason))
{
}

void UnavailablePhoneSync::setEnabled(bool)
{
    notify();
}

void UnavailablePhoneSync::observeChanges(QObject *context, std::function<void()> onChange, Qt::ConnectionType type)
{
    m_observers.push_back({context, std::move(onChange), type});
}

QrCode UnavailablePhoneSync::qrCode(const QByteArray &) const
{
    throw std::runtime_error("phone sync is unavailable");
}

void UnavailablePhoneSync::notify()
{
    for (const Observer &observer : m_observers) {
        if (observer.context)
            QMetaObject::invokeMethod(observer.context, observer.onChange, observer.type);
    }
}
