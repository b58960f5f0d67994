// Cost of one pairing-key derivation (PBKDF2-HMAC-SHA256, 600000 rounds),
// next to the bare OpenSSL call with the same password, salt and rounds, so
// the wrapper's overhead shows. scripts/bench-pbkdf2.sh compares it with the
// openssl command-line tool.
#include "LocalSyncSecurity.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

namespace {

const QString code = QStringLiteral("0123456789");
const QByteArray nonce = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray pin = QByteArray::fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");

void BM_DerivePairingKey(benchmark::State &state)
{
    for (auto _ : state) {
        std::optional<QByteArray> key = LocalSyncSecurity::derivePairingKey(code, nonce, pin);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_DerivePairingKey)->Unit(benchmark::kMillisecond);

void BM_BareOpenSSLPBKDF2(benchmark::State &state)
{
    // The salt derivePairingKey lays out: context, then nonce and pin each after a 4-byte length.
    const QByteArray salt = QByteArray(LocalSyncSecurity::pairingSaltContext.data(),
                                       LocalSyncSecurity::pairingSaltContext.size())
        + QByteArray::fromHex("00000020") + nonce + QByteArray::fromHex("00000020") + pin;
    const QByteArray password = code.toLatin1();
    unsigned char key[32];
    for (auto _ : state) {
        const int status = PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                                             reinterpret_cast<const unsigned char *>(salt.constData()), salt.size(),
                                             LocalSyncSecurity::pairingKDFIterations, EVP_sha256(), sizeof key, key);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_BareOpenSSLPBKDF2)->Unit(benchmark::kMillisecond);

} // namespace
