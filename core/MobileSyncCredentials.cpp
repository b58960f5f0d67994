/*
 * Keeps the token, the pairing window and the per-address failure table behind m_mutex, while
 * m_attemptMutex serializes proof attempts so the slow key derivation can run without m_mutex.
 * beginPairing fills the window fields. consumePairingProof copies the window out under the lock,
 * derives the key if none is cached, then takes the lock again and compares the window.
 * clearPairingWindowLocked is the single reset of window, key, address table and wrong-proof
 * count. Cancellation, token replacement, an expired nonce query, the wrong-proof cap and a
 * successful proof all close the window through it.
 */
#include "MobileSyncCredentials.h"

#include <algorithm>

MobileSyncCredentials::MobileSyncCredentials(QString token, QByteArray certificatePin, Clock clock,
                                             LocalSyncSecurity::RandomSource randomSource,
                                             int maximumWrongProofsPerWindow, qsizetype maximumTrackedAddresses)
    : m_certificatePin(std::move(certificatePin)),
      m_clock(std::move(clock)),
      m_randomSource(std::move(randomSource)),
      m_maximumWrongProofsPerWindow(maximumWrongProofsPerWindow),
      m_maximumTrackedAddresses(std::max<qsizetype>(maximumTrackedAddresses, 1)),
      m_token(std::move(token))
{
}

std::optional<MobileSyncPairingCode> MobileSyncCredentials::beginPairing()
{
    const std::lock_guard lock(m_mutex);
    const Instant now = m_clock();
    QByteArray nonce;
    QString code;
    // Both random values are drawn before anything is stored, so a generator failure leaves any
    // earlier window untouched.
    try {
        nonce = LocalSyncSecurity::randomBytes(LocalSyncSecurity::pairingNonceByteCount, m_randomSource);
        code = LocalSyncSecurity::randomPairingCode(m_randomSource);
    } catch (const LocalSyncSecurityError &) {
        return std::nullopt;
    }
    // Checked after the draws: without a token the drawn values are discarded and nothing changes.
    if (!m_token)
        return std::nullopt;
    m_pairingCode = code;
    m_pairingNonce = nonce;
    // For example, now = 1000 gives an expiry of 1300; the window is open while the expiry is
    // strictly greater than the clock.
    m_pairingExpiresAt = now + pairingWindowSeconds;
    // A key cached for the previous code and nonce must not be used for this window; clearing
    // m_attempts also lifts every block.
    m_pairingKey.reset();
    m_attempts.clear();
    m_wrongProofs = 0;
    return MobileSyncPairingCode{code, *m_pairingExpiresAt};
}

void MobileSyncCredentials::cancelPairing()
{
    const std::lock_guard lock(m_mutex);
    clearPairingWindowLocked();
}

std::optional<QByteArray> MobileSyncCredentials::currentPairingNonce(const QString &clientAddress)
{
    const std::lock_guard lock(m_mutex);
    const Instant now = m_clock();
    if (isBlockedLocked(clientAddress, now))
        return std::nullopt;
    if (m_pairingNonce && m_pairingExpiresAt && *m_pairingExpiresAt > now)
        return m_pairingNonce;
    // Also runs when no window was open, so such a query empties the address table and the
    // wrong-proof count too.
    clearPairingWindowLocked();
    return std::nullopt;
}

std::optional<MobileSyncPairingAcceptance> MobileSyncCredentials::consumePairingProof(const QByteArray &nonce,
                                                                                     const QString &deviceName,
                                                                                     const QByteArray &clientProof,
                                                                                     const QString &clientAddress)
{
    using namespace LocalSyncSecurity;
    // Attempts run one after another. The window's key is derived once, by
    // the first attempt (~0.2 s), outside m_mutex so that token checks and
    // nonce queries are answered meanwhile. The window is checked again
    // afterwards: it may have been cancelled, replaced or its token rotated
    // in between.
    const std::lock_guard attempt(m_attemptMutex);
    std::optional<PairingWindow> window;
    std::optional<QByteArray> pairingKey;
    Instant now = 0;
    {
        const std::lock_guard lock(m_mutex);
        now = m_clock();
        if (isBlockedLocked(clientAddress, now))
            return std::nullopt;
        // A stale or wrong nonce counts against the address but not toward m_wrongProofs, since no
        // code was guessed with the window's nonce.
        window = openWindowLocked(now, nonce);
        if (!window) {
            recordFailedAttemptLocked(attemptsLocked(clientAddress, now), now);
            return std::nullopt;
        }
        pairingKey = m_pairingKey;
    }
    // Only the first attempt of a window gets here. m_attemptMutex keeps a second one from
    // deriving at the same time, and an exception from the derivation leaves before anything is
    // counted.
    if (!pairingKey)
        pairingKey = derivePairingKey(window->code, window->nonce, m_certificatePin);

    const std::lock_guard lock(m_mutex);
    // Compared with the same `now`, so expiry during the derivation does not refuse the proof.
    // Only a change of token, code or nonce does, through PairingWindow's member-wise equality.
    const bool sameWindow = openWindowLocked(now, nonce) == window;
    // A key derived for a window that has since been replaced is dropped, never cached for the new
    // one.
    if (pairingKey && sameWindow)
        m_pairingKey = pairingKey;
    if (!pairingKey || !sameWindow
        || !constantTimeEquals(LocalSyncSecurity::clientProof(*pairingKey, window->nonce, m_certificatePin, deviceName),
                               clientProof)) {
        // The window may have been cleared meanwhile, with every count.
        recordFailedAttemptLocked(attemptsLocked(clientAddress, now), now);
        // A guess of the code: the cap over all addresses bounds them.
        if (pairingKey && sameWindow && ++m_wrongProofs >= m_maximumWrongProofsPerWindow)
            clearPairingWindowLocked();
        return std::nullopt;
    }
    MobileSyncPairingAcceptance acceptance{
        window->token,
        serverProof(*pairingKey, window->nonce, m_certificatePin, deviceName, clientProof, window->token),
    };
    // The acceptance was built from the copied window first; clearing afterwards makes the code
    // single-use.
    clearPairingWindowLocked();
    return acceptance;
}

std::optional<MobileSyncCredentials::PairingWindow> MobileSyncCredentials::openWindowLocked(Instant now,
                                                                                          const QByteArray &nonce) const
{
    // The strict expiry test matches currentPairingNonce. Requiring a token means no window is
    // usable while the token is removed.
    if (!m_token || !m_pairingCode || !m_pairingNonce || !m_pairingExpiresAt || !(*m_pairingExpiresAt > now)
        || !LocalSyncSecurity::constantTimeEquals(nonce, *m_pairingNonce))
        return std::nullopt;
    return PairingWindow{*m_token, *m_pairingCode, *m_pairingNonce};
}

std::optional<QString> MobileSyncCredentials::token() const
{
    const std::lock_guard lock(m_mutex);
    return m_token;
}

void MobileSyncCredentials::replaceToken(std::optional<QString> token)
{
    const std::lock_guard lock(m_mutex);
    m_token = std::move(token);
    clearPairingWindowLocked();
}

bool MobileSyncCredentials::acceptsToken(const QString &presentedToken) const
{
    const std::lock_guard lock(m_mutex);
    return m_token && LocalSyncSecurity::constantTimeEquals(presentedToken.toUtf8(), m_token->toUtf8());
}

int MobileSyncCredentials::failedPairingAttempts(const QString &clientAddress) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_attempts.find(clientAddress);
    // An address with no entry reports 0 failures.
    return found == m_attempts.end() ? 0 : found->second.failures;
}

std::optional<Instant> MobileSyncCredentials::blockedUntil(const QString &clientAddress) const
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_attempts.find(clientAddress);
    return found == m_attempts.end() ? std::nullopt : found->second.blockedUntil;
}

void MobileSyncCredentials::clearPairingWindowLocked()
{
    m_pairingCode.reset();
    m_pairingNonce.reset();
    m_pairingExpiresAt.reset();
    m_pairingKey.reset();
    // Emptying the table lifts every block, so a new or closed window starts every address afresh.
    m_attempts.clear();
    m_wrongProofs = 0;
}

bool MobileSyncCredentials::isBlockedLocked(const QString &clientAddress, Instant now) const
{
    const auto found = m_attempts.find(clientAddress);
    // Strict comparison: an address blocked until 160 may try again at 160 exactly.
    return found != m_attempts.end() && found->second.blockedUntil && *found->second.blockedUntil > now;
}

MobileSyncCredentials::AddressAttempts &MobileSyncCredentials::attemptsLocked(const QString &clientAddress, Instant now)
{
    if (const auto found = m_attempts.find(clientAddress); found != m_attempts.end())
        return found->second;
    // Reached only for an address not yet in the table, so a known address never triggers
    // eviction.
    if (qsizetype(m_attempts.size()) >= m_maximumTrackedAddresses) {
        // Forget the addresses that are not blocked: their few failures
        // matter less than room for a new address.
        std::erase_if(m_attempts, [&](const auto &entry) { return !isBlockedLocked(entry.first, now); });
    }
    // If any unblocked entries existed they were erased above, so every remaining entry has a
    // block end to compare.
    if (qsizetype(m_attempts.size()) >= m_maximumTrackedAddresses) {
        // Every one is blocked: the block that ends first goes, so that a
        // flood of addresses never locks a new one (a phone) out.
        m_attempts.erase(std::min_element(m_attempts.begin(), m_attempts.end(), [](const auto &a, const auto &b) {
            return a.second.blockedUntil < b.second.blockedUntil;
        }));
    }
    // operator[] inserts a default entry: 0 failures and no block.
    return m_attempts[clientAddress];
}

void MobileSyncCredentials::recordFailedAttemptLocked(AddressAttempts &attempts, Instant now)
{
    ++attempts.failures;
    // For example, a fifth failure at now = 100 blocks until 160 and resets the count, so five
    // more failures are needed for the next block.
    if (attempts.failures >= failuresBeforeBlock) {
        attempts.blockedUntil = now + blockSeconds;
        attempts.failures = 0;
    }
}
