#pragma once

#include "QrCode.h"

#include <QWidget>

#include <functional>
#include <optional>

// The pairing QR code: dark modules on a white rounded square with the
// quiet zone inside it, each module a whole number of device pixels so the
// code stays sharp (and scannable from a screenshot) at any pixel ratio.
class PairingQrView : public QWidget
{
    Q_OBJECT

public:
    // Encodes a text as a QR code; throws when the text does not fit.
    using Encoder = std::function<QrCode(const QByteArray &text)>;

    explicit PairingQrView(Encoder encode, QWidget *parent = nullptr);

    // Empty text: nothing is drawn.
    void setText(const QString &text);
    const QString &text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Encoder m_encode;
    QString m_text;
    std::optional<QrCode> m_code;
};
