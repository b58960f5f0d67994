/*
 * Turns text into a QR module grid through libqrencode and draws that grid as terminal text.
 * encode keeps only bit 0 of each byte libqrencode returns, in a row-major vector that isDark
 * reads back; terminalText adds the quiet zone around it.
 */
#include "QrCode.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

QrCode QrCode::encode(const QByteArray &text)
{
    // Byte mode keeps the text as it is (lower-case letters included).
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char *>(text.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code)
        throw std::runtime_error("QR code could not be made: text too long");
    std::vector<bool> modules(std::size_t(code->width) * std::size_t(code->width));
    for (std::size_t index = 0; index < modules.size(); ++index)
        modules[index] = code->data[index] & 1; // bit 0: dark
    return QrCode(code->width, std::move(modules));
}

QString QrCode::terminalText(bool forceColours) const
{
    // The quiet zone is counted on both sides. A 25-module code gives 25 + 8 = 33 columns and
    // rows, and 17 output lines for y = 0, 2, …, 32.
    const int side = m_size + 2 * quietZone;
    const auto isLight = [&](int x, int y) {
        x -= quietZone;
        y -= quietZone;
        const bool inside = x >= 0 && y >= 0 && x < m_size && y < m_size;
        return !inside || !isDark(x, y);
    };
    QString text;
    for (int y = 0; y < side; y += 2) {
        if (forceColours)
            text += QStringLiteral("\x1b[97;40m");
        for (int x = 0; x < side; ++x) {
            const bool upper = isLight(x, y);
            // When the side is odd, the last line has no lower row. That row counts as dark, so
            // the cell prints "▀" or a blank.
            const bool lower = y + 1 < side ? isLight(x, y + 1) : false;
            text += upper && lower ? u'█' : upper ? u'▀' : lower ? u'▄' : u' ';
        }
        if (forceColours)
            text += QStringLiteral("\x1b[0m");
        text += u'\n';
    }
    return text;
}
