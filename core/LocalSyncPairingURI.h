#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

// Everything a phone needs to pair in one scan, as the text of the pairing
// QR code:
//
//   zedazur-pair:1?host=192.168.0.12&host=fd00::12&port=4567&pin=<64 hex>&code=0123456789
//
// "1" is the form's version; a reader refuses any other. `host` (1 to
// maximumHostCount, numeric IPv4 or IPv6 addresses, tried in order), `port`,
// `pin` (SHA-256 of the server certificate's DER, lower-case hexadecimal) and
// `code` (the 10-digit pairing code) are required, each but `host` once.
// Unknown parameters are skipped, so version 1 can gain optional ones.
// The pin lets the phone refuse a server that presents another
// certificate before it sends a single byte.
struct LocalSyncPairingURI {
    static constexpr qsizetype maximumHostCount = 8;
    static inline const QString scheme = QStringLiteral("zedazur-pair");
    static inline const QString version = QStringLiteral("1");

    // A text that is not a pairing URI of this version; what() is the
    // Korean explanation in UTF-8.
    class ParseError : public std::runtime_error
    {
    public:
        explicit ParseError(const QString &description);
    };

    QStringList hosts;
    quint16 port = 0;
    QByteArray certificatePin; // 32 bytes
    QString code;

    // Whether `text` starts like a pairing URI (scheme and colon, any case),
    // so a caller can tell it from HOST:PORT before parsing it.
    static bool looksLikePairingURI(const QString &text);
    // Throws ParseError for anything but a complete, valid URI.
    static LocalSyncPairingURI parse(const QString &text);
    // The URI's text; the fields must be valid (parse() reads it back).
    QString text() const;

    friend bool operator==(const LocalSyncPairingURI &, const LocalSyncPairingURI &) = default;
};
