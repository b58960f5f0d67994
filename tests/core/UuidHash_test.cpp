#include "UuidHash.h"

#include <QHash>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(UuidHashTest, IdsThatQtHashesAlikeSpreadOut)
{
    // Ids whose first and last four bytes repeat the same counter cancel out
    // in qHash(QUuid); a phone or a file can send thousands of them.
    std::set<size_t> qtHashes, ourHashes;
    for (uint i = 0; i < 1000; ++i) {
        const QUuid id(i, 0, 0x4000, 0x80, 0, 0, 0, uchar(i >> 24), uchar(i >> 16), uchar(i >> 8), uchar(i));
        qtHashes.insert(qHash(id));
        ourHashes.insert(UuidHash()(id));
    }
    EXPECT_EQ(qtHashes.size(), 1u) << "the weakness this guards against";
    EXPECT_EQ(ourHashes.size(), 1000u);
}

} // namespace
