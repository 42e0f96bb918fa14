/*
 * Checks that a text is one JSON value using a recursive-descent Parser, which moves a single
 * index through the text and keeps only the first error together with its byte offset. check()
 * calls value(), which picks members, string, literal or number from the next character, and
 * members recurses back into value() for nested containers, up to 64 deep. When that check passes
 * and the host has python3, the text is written to a temporary file and Python's json module must
 * load it as well.
 */
#include "json_check.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "router.h"

namespace {

class Parser {
public:
    explicit Parser(const std::string &t) : t_(t) {}

    std::string check()
    {
        if (!value())
            return error_;
        ws();
        // Only whitespace may follow the value: "1 2" gives "text after the value at byte 2".
        return i_ == t_.size() ? "" : fail("text after the value");
    }

private:
    const std::string &t_;
    size_t i_ = 0;
    std::string error_;
    int depth_ = 0;

    // Keeps the first message only, so an inner error wins over the outer one it causes: {"a\q":1}
    // reports "bad escape", not "member name expected".
    bool fail_(const char *what)
    {
        if (error_.empty())
            error_ = std::string(what) + " at byte " + std::to_string(i_);
        return false;
    }
    std::string fail(const char *what)
    {
        fail_(what);
        return error_;
    }
    // Returns '\0' past the end, so every test of the next character fails at the end without a
    // separate bounds check.
    char peek() const { return i_ < t_.size() ? t_[i_] : '\0'; }
    void ws()
    {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r'))
            ++i_;
    }
    bool literal(const char *word)
    {
        for (const char *w = word; *w; ++w, ++i_)
            if (peek() != *w)
                return fail_("bad literal");
        return true;
    }
    bool digits()
    {
        size_t start = i_;
        while (peek() >= '0' && peek() <= '9')
            ++i_;
        return i_ > start || fail_("digit expected");
    }
    bool number()
    {
        if (peek() == '-')
            ++i_;
        // A leading zero takes just one digit, so "01" stops after the 0 and check() then reports
        // text after the value.
        if (peek() == '0')
            ++i_;
        else if (!digits())
            return false;
        if (peek() == '.') {
            ++i_;
            if (!digits())
                return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            ++i_;
            if (peek() == '+' || peek() == '-')
                ++i_;
            if (!digits())
                return false;
        }
        return true;
    }
    bool string()
    {
        ++i_;  // opening quote
        while (i_ < t_.size()) {
            // Read as unsigned, so bytes of 0x80 and above are not negative and pass the
            // control-character test.
            unsigned char c = static_cast<unsigned char>(t_[i_++]);
            if (c == '"')
                return true;
            if (c < 0x20)
                return fail_("control character in a string");
            if (c != '\\')
                continue;
            char e = peek();
            ++i_;
            if (e == 'u') {
                for (int k = 0; k < 4; ++k, ++i_)
                    if (!isxdigit(static_cast<unsigned char>(peek())))
                        return fail_("bad \\u escape");
            } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos || e == '\0') {
                return fail_("bad escape");
            }
        }
        return fail_("unterminated string");
    }
    bool members(char close, bool object)
    {
        ++i_;
        // Up to 64 nested containers are accepted; the 65th fails with "too deep".
        if (++depth_ > 64)
            return fail_("too deep");
        ws();
        // Handles an empty container; a trailing comma, as in "[1,]", reaches value() at ']' and
        // fails with "value expected".
        if (peek() == close) {
            ++i_;
            --depth_;
            return true;
        }
        for (;;) {
            ws();
            if (object) {
                if (peek() != '"' || !string())
                    return fail_("member name expected");
                ws();
                if (peek() != ':')
                    return fail_("':' expected");
                ++i_;
            }
            if (!value())
                return false;
            ws();
            if (peek() == ',') {
                ++i_;
                continue;
            }
            if (peek() != close)
                return fail_("',' or end expected");
            ++i_;
            --depth_;
            return true;
        }
    }
    bool value()
    {
        ws();
        switch (peek()) {
        case '{': return members('}', true);
        case '[': return members(']', false);
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return (peek() == '-' || (peek() >= '0' && peek() <= '9')) ? number() : fail_("value expected");
        }
    }
};

}  // namespace

std::string json_error(const std::string &text)
{
    std::string own = Parser(text).check();
    if (!own.empty())
        return own;
    if (access("/usr/bin/python3", X_OK) != 0)
        return "";
    // mkstemp needs the XXXXXX suffix. If no file can be made, the text counts as valid on the own
    // check alone.
    char tmpl[] = "/tmp/jsoncheck.XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0)
        return "";
    close(fd);
    {
        std::ofstream f(tmpl, std::ios::binary);
        f << text;
    }
    // surrogateescape lets bytes that are not valid UTF-8 load, matching the rule that high bytes
    // inside strings are accepted as they are.
    Run py = host(std::string("/usr/bin/python3 -c 'import json,sys; "
                              "json.load(open(sys.argv[1], encoding=\"utf-8\", "
                              "errors=\"surrogateescape\"))' ") +
                  tmpl);
    unlink(tmpl);
    // A failing load returns Python's stderr with a prefix; the temporary file is already removed.
    return py.status == 0 ? "" : "python: " + py.err;
}
