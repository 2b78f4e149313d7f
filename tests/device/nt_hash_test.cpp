#include <gtest/gtest.h>

#include "device/users/users.h"

namespace {

struct hash_case {
    std::string password;
    std::string hash;
};

class NtHash : public testing::TestWithParam<hash_case> {};

// Expected hashes are MD4 over the UTF-16LE bytes, computed with an independent tool.
TEST_P(NtHash, IsTheMd4OfEachByteFollowedByZeroInUpperCaseHex) {
    EXPECT_EQ(HVS::users::make_md4_password(GetParam().password), GetParam().hash);
}

INSTANTIATE_TEST_SUITE_P(Passwords, NtHash,
                         testing::Values(hash_case{"", "31D6CFE0D16AE931B73C59D7E0C089C0"},
                                         hash_case{"abc", "E0FBA38268D0EC66EF1CB452D5885E53"},
                                         hash_case{"password", "8846F7EAEE8FB117AD06BDD830B7586C"},
                                         hash_case{"\xe9", "E77286D072C7858E9110CC3A011D2AC8"}));

}  // namespace
