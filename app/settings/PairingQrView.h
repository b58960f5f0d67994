#pragma once

#include "QrCode.h"

#include <QWidget>

#include <optional>

// The pairing QR code: dark modules on a white rounded square with the
// quiet zone inside it, each module a whole number of device pixels so the
// code stays sharp (and scannable from a screenshot) at any pixel ratio.
class PairingQrView : public QWidget
{
    Q_OBJECT

public:
    explicit PairingQrView(QWidget *parent = nullptr);

    // Empty text: nothing is drawn.
    void setText(const QString &text);
    const QString &text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::optional<QrCode> m_code;
};
