// The digest against the published test suite, whole and in pieces.

#include <StoreTools/MD5.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

using Vel::StoreTools::MD5;

std::string md5TestHex(const unsigned char digest[16])
{
    std::string text;
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", digest[i]);
        text += pair;
    }
    return text;
}

struct Md5TestCase {
    const char* message;
    const char* digest;
};

const Md5TestCase kMd5TestSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Piece sizes 1, 3, 63 and 64 put block boundaries inside, at and across
// the appended pieces; one object serves every message because finish
// starts it over.
TEST(MD5Test, PublishedDigestsWholeAndInPieces)
{
    MD5 md5;
    unsigned char digest[16];
    for (const Md5TestCase& c : kMd5TestSuite) {
        const std::size_t size = std::strlen(c.message);
        md5.init();
        md5.append(c.message, size);
        md5.finish(digest);
        EXPECT_EQ(md5TestHex(digest), c.digest) << '"' << c.message << '"';
        for (std::size_t piece : {1u, 3u, 63u, 64u}) {
            for (std::size_t at = 0; at < size; at += piece)
                md5.append(c.message + at, std::min(piece, size - at));
            md5.finish(digest);
            EXPECT_EQ(md5TestHex(digest), c.digest) << '"' << c.message << "\" in pieces of " << piece;
        }
    }
}

// Lengths around the padding boundary: with 56 to 63 bytes left in the
// last block the bit length no longer fits and the padding opens a new one.
TEST(MD5Test, LengthsAroundThePaddingBoundary)
{
    const std::string digits = std::string(kMd5TestSuite[6].message) + kMd5TestSuite[6].message;
    const struct {
        std::size_t size;
        const char* digest;
    } cases[] = {
        {55, "c9ccf168914a1bcfc3229f1948e67da0"},  {56, "49f193adce178490e34d1b3a4ec0064c"},
        {63, "c3eb67ece68488bb394241d4f6a54244"},  {64, "eb6c4179c0a7c82cc2828c1e6338e165"},
        {119, "6261005311809757906e04c0d670492d"}, {120, "1d453b96d48d5e0cec4a20a71fecaa81"},
        {160, "268c7919189d85e276d74b8c60b2f84f"},
    };
    MD5 md5;
    unsigned char digest[16];
    for (const auto& c : cases) {
        md5.append(digits.data(), c.size);
        md5.finish(digest);
        EXPECT_EQ(md5TestHex(digest), c.digest) << c.size;
        md5.append(digits.data(), c.size / 2);
        md5.append(digits.data() + c.size / 2, c.size - c.size / 2);
        md5.finish(digest);
        EXPECT_EQ(md5TestHex(digest), c.digest) << c.size << " in two halves";
    }
}

} // namespace
