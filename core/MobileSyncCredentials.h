#pragma once

#include "Clock.h"
#include "LocalSyncSecurity.h"
#include "MobileSyncPairingCode.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <mutex>
#include <optional>

// The connection token, the certificate pin and the pairing window, shared by
// the sync manager (main thread) and the sync server's connection handlers
// (worker threads). Every member function takes the object's own mutex for
// its whole duration, so each is one critical section and any thread may
// call it; none may be called re-entrantly from the clock or random source.
//
// Time is an Instant (seconds since 2001, Instant.h) because the code's
// expiry is shown to the user beside other dates of the program; the clock is
// read once per operation and is injectable so tests can move it.
//
// Pairing window: beginPairing opens it for 300 seconds; a correct proof,
// cancelPairing, or a nonce query after expiry closes it.
//
// Failed proofs are counted per client address (the whole address, also
// for IPv6): every fifth blocks that address's nonce queries and proofs for
// 60 seconds without closing the window, so a flood from one address never
// locks out a phone on another, and the same code works again afterwards if
// it has not expired. A global cap bounds guessing from many addresses: the
// hundredth wrong proof made with the window's own nonce (a real guess of
// the code) closes the window. So one window admits at most 100 guesses of
// the 10^10 codes: the chance of guessing a code within its 5 minutes is at
// most 1 in 10^8.
//
// The pairing key depends only on the window (code, nonce, pin), so it is
// derived once per window (PBKDF2, ~0.2 s) and kept with it: every proof
// after the first is checked at once, and wrong proofs cannot make a queue
// that a phone's proof waits behind.
//
// At most 1024 addresses are tracked at once; a new address always gets a
// place: the addresses that are not blocked are forgotten first, then the
// block that ends soonest. Forgetting one gives it fresh attempts, but never
// more guesses than the cap over all addresses.
class MobileSyncCredentials
{
public:
    static constexpr double pairingWindowSeconds = 300;
    static constexpr int failuresBeforeBlock = 5;
    static constexpr double blockSeconds = 60;
    static constexpr int defaultMaximumWrongProofsPerWindow = 100;
    static constexpr qsizetype defaultMaximumTrackedAddresses = 1024;

    // `maximumWrongProofsPerWindow` is the global cap and
    // `maximumTrackedAddresses` the size of the address table (tests lower them).
    MobileSyncCredentials(QString token, QByteArray certificatePin, Clock clock = InstantClock::now,
                          LocalSyncSecurity::RandomSource randomSource = LocalSyncSecurity::systemRandomSource(),
                          int maximumWrongProofsPerWindow = defaultMaximumWrongProofsPerWindow,
                          qsizetype maximumTrackedAddresses = defaultMaximumTrackedAddresses);
    MobileSyncCredentials(const MobileSyncCredentials &) = delete;
    MobileSyncCredentials &operator=(const MobileSyncCredentials &) = delete;

    // Draws a nonce and a code and opens a new window, replacing any earlier
    // one and clearing the failure count and block. Nothing, and no change,
    // when there is no token or the random source fails.
    std::optional<MobileSyncPairingCode> beginPairing();
    // Closes the window and clears the failure count and block.
    void cancelPairing();
    // The open window's nonce. Nothing while `clientAddress` is blocked (no
    // change), and nothing after expiry, which also closes the window.
    std::optional<QByteArray> currentPairingNonce(const QString &clientAddress = {});
    // Checks a phone's proof against the open window. On success closes the
    // window (the code is single-use) and returns the token with the server's
    // proof. While blocked answers nothing and counts nothing; any other
    // refusal counts as a failed attempt. Concurrent attempts run one after
    // another; the window's pairing key (~0.2 s) is derived by the first
    // attempt outside the object's mutex, so the other member functions
    // answer meanwhile, and a window closed or replaced during the
    // derivation refuses the proof. Blocks and failures belong to
    // `clientAddress`.
    // Passes on std::runtime_error should OpenSSL itself fail (nothing counted).
    std::optional<MobileSyncPairingAcceptance> consumePairingProof(const QByteArray &nonce, const QString &deviceName,
                                                                   const QByteArray &clientProof,
                                                                   const QString &clientAddress = {});

    // The token, if one is stored.
    std::optional<QString> token() const;
    // Sets or removes the token and closes the pairing window in the same
    // critical section, so no window opened for the old token survives.
    void replaceToken(std::optional<QString> token);
    // Whether a presented bearer token is the stored one, compared over the
    // UTF-8 bytes in constant time. Always false when no token is stored.
    bool acceptsToken(const QString &presentedToken) const;
    const QByteArray &certificatePin() const { return m_certificatePin; }

    // An address's failed proofs since the last reset or block, and the end
    // of its block.
    int failedPairingAttempts(const QString &clientAddress = {}) const;
    std::optional<Instant> blockedUntil(const QString &clientAddress = {}) const;

private:
    struct PairingWindow {
        QString token;
        QString code;
        QByteArray nonce;
        friend bool operator==(const PairingWindow &, const PairingWindow &) = default;
    };

    struct AddressAttempts {
        int failures = 0;
        std::optional<Instant> blockedUntil;
    };

    // All require m_mutex held.
    void clearPairingWindowLocked();
    bool isBlockedLocked(const QString &clientAddress, Instant now) const;
    // The address's entry, made (room made first) when it has none.
    AddressAttempts &attemptsLocked(const QString &clientAddress, Instant now);
    void recordFailedAttemptLocked(AddressAttempts &attempts, Instant now);
    // The open, unexpired window with the token, if `nonce` is its nonce.
    std::optional<PairingWindow> openWindowLocked(Instant now, const QByteArray &nonce) const;

    const QByteArray m_certificatePin;
    const Clock m_clock;
    const LocalSyncSecurity::RandomSource m_randomSource;
    const int m_maximumWrongProofsPerWindow;
    const qsizetype m_maximumTrackedAddresses;

    // Held for a whole consumePairingProof, before m_mutex.
    std::mutex m_attemptMutex;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex.
    std::optional<QString> m_token;
    std::optional<QString> m_pairingCode;
    std::optional<QByteArray> m_pairingNonce;
    std::optional<Instant> m_pairingExpiresAt;
    std::optional<QByteArray> m_pairingKey; // of the open window, once derived
    std::map<QString, AddressAttempts> m_attempts;
    int m_wrongProofs = 0; // in the current window, from every address
};
