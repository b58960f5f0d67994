#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// A QR code (error correction level M, byte mode) made by libqrencode: a
// square of dark and light modules, without the quiet zone around it.
class QrCode
{
public:
    // The quiet zone the standard asks for around the code, in modules.
    static constexpr int quietZone = 4;

    // Throws std::runtime_error when the text does not fit a QR code.
    static QrCode encode(const QByteArray &text);

    // Modules per side.
    int size() const { return m_size; }
    bool isDark(int x, int y) const { return m_modules[std::size_t(y) * std::size_t(m_size) + std::size_t(x)]; }

    // The code for a terminal, two rows of modules per line in Unicode half
    // blocks, quiet zone included: the light modules are drawn ("█", "▀",
    // "▄") and the dark ones left blank, for light text on a dark
    // background. With `forceColours`, every line sets white on black
    // first (ANSI) and resets after, so it scans on a light terminal too.
    QString terminalText(bool forceColours = false) const;

private:
    QrCode(int size, std::vector<bool> modules) : m_size(size), m_modules(std::move(modules)) {}

    int m_size;
    std::vector<bool> m_modules;
};
