/*
 * Checks read_radius_secret against files written into a fresh temporary directory. Each case
 * either writes its content to the file or leaves the file absent, then compares the text left in
 * a RADIUS_SECRET_MAX buffer with the expected value. The cases show that only the first line is
 * kept, without its LF or CRLF, and that blanks and quotes are kept. A long line is cut to
 * RADIUS_SECRET_MAX - 1 bytes, and the default is returned when the file is missing, empty or
 * starts with an empty line.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "radio/radius_secret.h"

namespace {

// One parameter row. The name becomes the test's name suffix through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct SecretCase {
    const char *name;
    // When false, no file is created at the path, which is the "missing" case.
    bool present;
    std::string content;
    std::string expected;
};

class RadiusSecretFile : public ::testing::TestWithParam<SecretCase> {};

TEST_P(RadiusSecretFile, FirstLineWithoutLineEndOrDefault)
{
    const SecretCase &c = GetParam();
    // mkdtemp rewrites the XXXXXX in place, so dir has to be a writable array and not a pointer to
    // a literal.
    char dir[] = "/tmp/radius_secret.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/radius_secret";
    if (c.present) {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(c.content.data(), 1, c.content.size(), f);
        fclose(f);
    }

    char out[RADIUS_SECRET_MAX];
    // Only the text left in out is compared; whatever the call returns is not looked at.
    read_radius_secret(path.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), c.expected);

    // In the "missing" case there is no file to unlink, and rmdir still succeeds because the
    // directory is empty.
    unlink(path.c_str());
    rmdir(dir);
}

// With 300 bytes, the "long_line_cut" case expects the first RADIUS_SECRET_MAX - 1 of them,
// leaving room for the terminator.
const std::string kLong(300, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cases, RadiusSecretFile,
    ::testing::Values(
        SecretCase{"missing", false, "", "vemtos"},
        SecretCase{"empty", true, "", "vemtos"},
        SecretCase{"only_line_end", true, "\n", "vemtos"},
        SecretCase{"empty_first_line", true, "\nsecond\n", "vemtos"},
        SecretCase{"line", true, "s3cret\n", "s3cret"},
        SecretCase{"no_line_end", true, "s3cret", "s3cret"},
        SecretCase{"crlf_and_more_lines", true, "s3cret\r\nother\n", "s3cret"},
        SecretCase{"blanks_quotes_kept", true, " a b'c\"$(x);\n", " a b'c\"$(x);"},
        SecretCase{"long_line_cut", true, kLong + "\n", kLong.substr(0, RADIUS_SECRET_MAX - 1)}),
    [](const ::testing::TestParamInfo<SecretCase> &i) { return std::string(i.param.name); });

}  // namespace
