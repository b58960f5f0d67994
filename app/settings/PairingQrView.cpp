#include "settings/PairingQrView.h"

#include <QPainter>

#include <cmath>

PairingQrView::PairingQrView(Encoder encode, QWidget *parent) : QWidget(parent), m_encode(std::move(encode))
{
    setAccessibleName(QStringLiteral("연결 QR 코드"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PairingQrView::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_code = text.isEmpty() ? std::nullopt : std::optional(m_encode(text.toUtf8()));
    setAccessibleDescription(text);
    update();
}

QSize PairingQrView::sizeHint() const
{
    return {180, 180};
}

void PairingQrView::paintEvent(QPaintEvent *)
{
    if (!m_code)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);

    // Modules on the device pixel grid: whole device pixels each, centred.
    const double ratio = devicePixelRatioF();
    const int modules = m_code->size() + 2 * QrCode::quietZone;
    const int devicePixels = int(std::floor(std::min(width(), height()) * ratio));
    const int module = std::max(1, devicePixels / modules);
    const int origin = (devicePixels - module * modules) / 2 + module * QrCode::quietZone;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.scale(1 / ratio, 1 / ratio);
    painter.setBrush(Qt::black);
    for (int y = 0; y < m_code->size(); ++y) {
        for (int x = 0; x < m_code->size(); ++x) {
            if (m_code->isDark(x, y))
                painter.drawRect(origin + x * module, origin + y * module, module, module);
        }
    }
}
