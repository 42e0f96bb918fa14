// The UCI stand-in: package syntax, staging, commits, the tool's output and
// errors, the utility library, and concurrent writers.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "uci_core.h"
#include "uci_utils.h"

namespace {

using namespace ucisim;

// status is the tool's exit code, or -1 when it did not exit normally, as when killed by a signal.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Returns an empty string when the file cannot be opened, so a missing file and an empty one read
// the same; reading stops at end of file or on the first error.
std::string slurp(const std::string &path)
{
    std::string data;
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return data;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        data.append(buf, static_cast<size_t>(n));
    close(fd);
    return data;
}

// Replaces the file's contents. A failed ASSERT here returns only from spill, not from the calling
// test.
void spill(const std::string &path, const std::string &data)
{
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(fd);
}

// True for anything stat can reach, file or folder.
bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A temporary CONFDIR and SAVEDIR, also named to the library through the
// environment.
class UciTest : public ::testing::Test {
protected:
    // Only CONFDIR is made; SAVEDIR is left for the first exclusive lock to create, so each test
    // also goes through that path.
    void SetUp() override
    {
        char tmpl[] = "/tmp/uci_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        store_.confdir = dir_ + "/config";
        store_.savedir = dir_ + "/save";
        ASSERT_EQ(mkdir(store_.confdir.c_str(), 0755), 0);
        setenv("UCI_CONFDIR", store_.confdir.c_str(), 1);
        setenv("UCI_SAVEDIR", store_.savedir.c_str(), 1);
    }
    // The library's held results are released first. The single-quoted rm works because the
    // mkdtemp name holds no quote.
    void TearDown() override
    {
        uci_free();
        unsetenv("UCI_CONFDIR");
        unsetenv("UCI_SAVEDIR");
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    // Paths of a package's committed file and of its staged-changes file.
    std::string conf(const std::string &pkg) const { return store_.confdir + "/" + pkg; }
    std::string saved(const std::string &pkg) const { return store_.savedir + "/" + pkg; }

    // Runs the built tool with -c/-P pointing at the fixture's folders.
    ToolRun uci(const std::vector<std::string> &args, bool with_dirs = true) const
    {
        // The words of TOOL_RUNNER, when it has any, come before the tool's path, so the tool is
        // started through them.
        std::vector<std::string> argv;
        std::istringstream runner(TOOL_RUNNER);
        for (std::string word; runner >> word;)
            argv.push_back(word);
        argv.push_back(BUILD_BIN "/uci");
        if (with_dirs)
            argv.insert(argv.end(), {"-c", store_.confdir, "-P", store_.savedir});
        argv.insert(argv.end(), args.begin(), args.end());
        // Output goes to files in the fixture folder, truncated on each run, and is read back
        // after the child exits.
        std::string out = dir_ + "/stdout", err = dir_ + "/stderr";
        pid_t pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            std::vector<char *> v;
            for (const std::string &a : argv)
                v.push_back(const_cast<char *>(a.c_str()));
            v.push_back(nullptr);
            // execvp searches PATH only when the first word has no slash. On exec failure the
            // child leaves with 127 through _exit, which skips the atexit handlers and stdio
            // flushing inherited from the test process.
            execvp(v[0], v.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ToolRun r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        return r;
    }
    // Runs the tool, expects success, returns its output.
    std::string ok(const std::vector<std::string> &args) const
    {
        // The output is returned even when one of the expectations fails, so later checks still
        // run.
        ToolRun r = uci(args);
        EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }

    std::string dir_;
    Store store_;
};

// This order gives @wifi-iface[0] to main2_4, [1] to the section with ssid anon0 and [2] to anon1,
// since named sections of the type are counted too.
const char *const kWireless =
    "\n"
    "config wifi-device 'wifi0'\n"
    "\toption channel '6'\n"
    "\n"
    "config wifi-iface 'main2_4'\n"
    "\toption ssid 'Home'\n"
    "\toption disabled '0'\n"
    "\n"
    "config wifi-iface\n"
    "\toption ssid 'anon0'\n"
    "\n"
    "config wifi-iface\n"
    "\toption ssid 'anon1'\n";

// ---- package syntax ------------------------------------------------------

struct ParseCase {
    // show is the exact output expected from `uci show p` for file.
    const char *name;
    const char *file;
    const char *show;
};

// In these cases single quotes keep backslashes, double quotes and unquoted words take backslash
// escapes, adjacent quoted and plain pieces join into one value, `config a ''` is anonymous, a
// backslash before a line end joins the lines, and a repeated named section keeps the place of its
// first block (s before x).
const ParseCase kParseCases[] = {
    {"quoting styles",
     "config t 's'\n"
     "\toption a 'single \"dq\" \\ kept'\n"
     "\toption b \"double 'sq' \\\"esc\\\" \\\\ bs\"\n"
     "\toption c unquoted\n"
     "\toption d back\\ slash\\'q\n"
     "\toption e 'it'\\''s'\n"
     "\toption f 'glued'\"parts\"plain\n",
     "p.s=t\n"
     "p.s.a='single \"dq\" \\ kept'\n"
     "p.s.b='double '\\''sq'\\'' \"esc\" \\ bs'\n"
     "p.s.c='unquoted'\n"
     "p.s.d='back slash'\\''q'\n"
     "p.s.e='it'\\''s'\n"
     "p.s.f='gluedpartsplain'\n"},
    {"comments, blank lines, package line, crlf",
     "# head\n\npackage p\n\nconfig t s   # named unquoted\r\n"
     "   # indented comment\n\toption a 'x # not a comment'  # comment\n\n\n",
     "p.s=t\np.s.a='x # not a comment'\n"},
    {"anonymous and named sections in file order",
     "config a\nconfig b 'n'\nconfig a\n\toption o 1\nconfig a ''\n",
     "p.@a[0]=a\np.n=b\np.@a[1]=a\np.@a[1].o='1'\np.@a[2]=a\n"},
    {"lists, and an option given twice keeps the last",
     "config t s\n\tlist l 'a b'\n\tlist l \"c'd\"\n\toption o 1\n\toption o 2\n",
     "p.s=t\np.s.l='a b' 'c'\\''d'\np.s.o='2'\n"},
    {"value spanning lines",
     "config t s\n\toption a 'one\ntwo'\n\toption b x\\\ny\n",
     "p.s=t\np.s.a='one\ntwo'\np.s.b='xy'\n"},
    {"a second block of a named section adds to it",
     "config t s\n\toption a 1\nconfig u x\nconfig t s\n\toption b 2\n",
     "p.s=t\np.s.a='1'\np.s.b='2'\np.x=u\n"},
    {"empty package", "\n# nothing\n", ""},
};

// Each case is shown once as written and once after load_package and format_package rewrote the
// file, so the formatter must keep everything show can see.
TEST_F(UciTest, ParsesFileSyntaxAndShowsIt)
{
    for (const ParseCase &c : kParseCases) {
        SCOPED_TRACE(c.name);
        spill(conf("p"), c.file);
        EXPECT_EQ(ok({"show", "p"}), c.show);
        // What we write reads back the same.
        Package pkg;
        ASSERT_EQ(load_package(store_, "p", &pkg, nullptr, nullptr), ST_OK);
        spill(conf("p"), format_package(pkg));
        EXPECT_EQ(ok({"show", "p"}), c.show);
    }
}

// The reason, line and byte the tool must print in its parse error message.
struct ParseErrorCase {
    const char *file;
    const char *reason;
    int line;
    int byte;
};

// Positions mark where the offending piece starts, the leading tab counting as byte 1: in the
// first case the quote after "option a " is byte 11, and in the too-many case the extra 2 is byte
// 13.
const ParseErrorCase kParseErrors[] = {
    {"config t s\n\toption a 'open\n", "unterminated '", 2, 11},
    {"config t s\n\toption a \"open\n", "unterminated \"", 2, 11},
    {"\toption a 1\n", "option/list command found before the first section", 1, 2},
    {"config t s\n  opton a 1\n", "invalid command", 2, 3},
    {"config t s\n\toption a 1 2\n", "too many arguments", 2, 13},
    {"config t 'bad name'\n", "invalid character in name field", 1, 10},
    {"config t s\n\toption a.b 1\n", "invalid character in name field", 2, 9},
    {"config\n", "missing section type", 1, 1},
};

// get is only a way to make the tool parse the file; nothing may reach standard output.
TEST_F(UciTest, ReportsParseErrorsWithPosition)
{
    for (const ParseErrorCase &c : kParseErrors) {
        SCOPED_TRACE(c.file);
        spill(conf("p"), c.file);
        ToolRun r = uci({"get", "p.s.a"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "uci: Parse error (" + std::string(c.reason) + ") at line " +
                             std::to_string(c.line) + ", byte " + std::to_string(c.byte) + "\n");
    }
}

// ---- values that a shell or a naive quoter would mangle ------------------

// Each value and its show form, written out by hand.
const struct {
    // shown is the value inside single quotes with each ' written as '\'', so a value that is only
    // ' gives an opening quote, '\'' and a closing quote: ''\'''.
    const char *value;
    const char *shown;
} kHostileValues[] = {
    {"two words", "'two words'"},
    {"it's", "'it'\\''s'"},
    {"say \"hi\"", "'say \"hi\"'"},
    {"a;b; reboot", "'a;b; reboot'"},
    {"$(reboot) `id` $HOME", "'$(reboot) `id` $HOME'"},
    {"back\\slash \\' \\\\", "'back\\slash \\'\\'' \\\\'"},
    {"'", "''\\'''"},
    {"''\\''", "''\\'''\\''\\'\\'''\\'''"},
    {"=a=b=", "'=a=b='"},
    {"# not a comment", "'# not a comment'"},
    {"tab\tand\nnewline", "'tab\tand\nnewline'"},
    {" lead and trail ", "' lead and trail '"},
    {"trailing backslash\\", "'trailing backslash\\'"},
};

TEST_F(UciTest, HostileValuesSurviveSetGetShowCommitAndLibrary)
{
    spill(conf("wireless"), kWireless);
    for (const auto &c : kHostileValues) {
        SCOPED_TRACE(c.value);
        std::string v = c.value;
        ok({"set", "wireless.main2_4.ssid=" + v});
        EXPECT_EQ(ok({"get", "wireless.main2_4.ssid"}), v + "\n");
        EXPECT_EQ(ok({"show", "wireless.main2_4.ssid"}),
                  "wireless.main2_4.ssid=" + std::string(c.shown) + "\n");
        EXPECT_STREQ(uci_safe_get("wireless.main2_4.ssid"), c.value);
        ok({"commit", "wireless"});
        EXPECT_EQ(ok({"get", "wireless.main2_4.ssid"}), v + "\n");
        EXPECT_STREQ(uci_safe_get("wireless.main2_4.ssid"), c.value);
        // The committed line uses the same quoting as show, after a tab and the option keyword.
        EXPECT_NE(slurp(conf("wireless")).find("\toption ssid " + std::string(c.shown) + "\n"),
                  std::string::npos);

        // Library writes, tool reads.
        ASSERT_EQ(uci_set_option("wireless.main2_4.key", c.value), 0);
        EXPECT_EQ(ok({"get", "wireless.main2_4.key"}), v + "\n");
        ASSERT_EQ(uci_commit_package("wireless"), 0);
        EXPECT_EQ(ok({"get", "wireless.main2_4.key"}), v + "\n");
        uci_free();
    }
}

// `uci get` of a list quotes, as `show` does, each element that holds a
// blank, tab or line end; other elements (and plain options) print as they are.
TEST_F(UciTest, GetQuotesListElementsWithBlanks)
{
    spill(conf("wireless"), kWireless);
    // Setting l first makes it a plain option; add_list then turns it into a two-element list.
    ok({"set", "wireless.main2_4.l=value0"});
    ok({"add_list", "wireless.main2_4.l=\"Hello, world\""});
    // The added element holds a blank, so get quotes it; its double quotes stay inside the single
    // quotes.
    EXPECT_EQ(ok({"get", "wireless.main2_4.l"}), "value0 '\"Hello, world\"'\n");

    for (const auto &c : kHostileValues) {
        SCOPED_TRACE(c.value);
        std::string v = c.value;
        ok({"set", "wireless.main2_4.l=value0"});
        ok({"add_list", "wireless.main2_4.l=" + v});
        // Same character set as the quoting rule, carriage return included; the first element
        // value0 never needs quoting.
        bool spaced = v.find_first_of(" \t\r\n") != std::string::npos;
        EXPECT_EQ(ok({"get", "wireless.main2_4.l"}), "value0 " + (spaced ? c.shown : v) + "\n");
        EXPECT_EQ(uci_safe_get("wireless.main2_4.l"), "value0 " + v) << "the library joins as is";
        uci_free();
    }
}

// ---- staging and commit ----------------------------------------------------

TEST_F(UciTest, StagedChangesAreSeenButNotWrittenBeforeCommit)
{
    // Three kinds of staged change: an existing option, a new option, and a new named section.
    spill(conf("wireless"), kWireless);
    ok({"set", "wireless.main2_4.ssid=Staged"});
    ok({"set", "wireless.wifi0.txpower=20"});
    ok({"set", "wireless.guest=wifi-iface"});

    EXPECT_EQ(slurp(conf("wireless")), kWireless);
    EXPECT_EQ(ok({"get", "wireless.main2_4.ssid"}), "Staged\n");
    EXPECT_EQ(ok({"get", "wireless.guest"}), "wifi-iface\n");
    EXPECT_STREQ(uci_safe_get("wireless.wifi0.txpower"), "20");
    // Changes print in staging order with quoted values, and creating a section shows as
    // pkg.sec='type'. With one staged package the argument-less form gives the same text.
    EXPECT_EQ(ok({"changes"}),
              "wireless.main2_4.ssid='Staged'\n"
              "wireless.wifi0.txpower='20'\n"
              "wireless.guest='wifi-iface'\n");
    EXPECT_EQ(ok({"changes", "wireless"}), ok({"changes"}));
    EXPECT_TRUE(exists(saved("wireless")));

    // Commit writes the package and removes its staged-changes file.
    ok({"commit", "wireless"});
    EXPECT_FALSE(exists(saved("wireless")));
    EXPECT_EQ(ok({"changes"}), "");
    // The formatter puts a blank line before each section and one at the end, quotes section names
    // and values, appends a new option after the section's others and a new section after the
    // last, even when it is empty.
    EXPECT_EQ(slurp(conf("wireless")),
              "\n"
              "config wifi-device 'wifi0'\n"
              "\toption channel '6'\n"
              "\toption txpower '20'\n"
              "\n"
              "config wifi-iface 'main2_4'\n"
              "\toption ssid 'Staged'\n"
              "\toption disabled '0'\n"
              "\n"
              "config wifi-iface\n"
              "\toption ssid 'anon0'\n"
              "\n"
              "config wifi-iface\n"
              "\toption ssid 'anon1'\n"
              "\n"
              "config wifi-iface 'guest'\n"
              "\n");
    // Nothing but the package is left in the folder, and its mode is kept.
    EXPECT_NE(ok({"show"}).find("wireless.guest=wifi-iface\n"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(conf("wireless").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    // The folder holds only the package: no temporary file is left from the write, and the lock
    // files live in SAVEDIR.
    EXPECT_EQ(system(("test $(ls -A '" + store_.confdir + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(UciTest, CommitOnePackageOrAllStaged)
{
    // Package c never gets a change, so its hand-written text must survive both commits.
    spill(conf("a"), "config t s\n");
    spill(conf("b"), "config t s\n");
    spill(conf("c"), "config t s\n");
    ok({"set", "a.s.o=1"});
    ok({"set", "b.s.o=2"});

    ok({"commit", "a"});
    // Committing rewrites a in the formatter's layout; b keeps its hand-written text and its
    // staged change.
    EXPECT_EQ(slurp(conf("a")), "\nconfig t 's'\n\toption o '1'\n\n");
    EXPECT_EQ(slurp(conf("b")), "config t s\n");
    EXPECT_EQ(ok({"changes"}), "b.s.o='2'\n");

    ok({"set", "a.s.o=3"});
    // Without an argument, only packages with staged changes are committed.
    ok({"commit"});
    EXPECT_EQ(slurp(conf("a")), "\nconfig t 's'\n\toption o '3'\n\n");
    EXPECT_EQ(slurp(conf("b")), "\nconfig t 's'\n\toption o '2'\n\n");
    EXPECT_EQ(slurp(conf("c")), "config t s\n");  // nothing staged: untouched
    EXPECT_EQ(ok({"changes"}), "");
}

TEST_F(UciTest, DeleteAddListAndEmptySet)
{
    spill(conf("wireless"), kWireless);
    ok({"delete", "wireless.main2_4.disabled"});
    ok({"delete", "wireless.wifi0"});
    ok({"add_list", "wireless.main2_4.maclist=00:11:22:33:44:55"});
    ok({"add_list", "wireless.main2_4.maclist=a 'b'"});
    ok({"add_list", "wireless.main2_4.ssid=Second"});  // a plain option becomes a list
    ok({"set", "wireless.@wifi-iface[1].ssid="});      // an empty value removes the option

    // An element with a blank in it is quoted, as `show` quotes it.
    EXPECT_EQ(ok({"get", "wireless.main2_4.maclist"}), "00:11:22:33:44:55 'a '\\''b'\\'''\n");
    // In this listing a list append prints as +=, and both deletions and the empty set print with
    // a leading '-'; the staged file itself uses '|' for appends.
    EXPECT_EQ(ok({"changes", "wireless"}),
              "-wireless.main2_4.disabled\n"
              "-wireless.wifi0\n"
              "wireless.main2_4.maclist+='00:11:22:33:44:55'\n"
              "wireless.main2_4.maclist+='a '\\''b'\\'''\n"
              "wireless.main2_4.ssid+='Second'\n"
              "-wireless.@wifi-iface[1].ssid\n");
    // wifi0 is gone and disabled removed; ssid keeps its place and becomes a list, maclist is
    // appended after it, and the anon0 section, now without options, is still @wifi-iface[1].
    std::string expect =
        "wireless.main2_4=wifi-iface\n"
        "wireless.main2_4.ssid='Home' 'Second'\n"
        "wireless.main2_4.maclist='00:11:22:33:44:55' 'a '\\''b'\\'''\n"
        "wireless.@wifi-iface[1]=wifi-iface\n"
        "wireless.@wifi-iface[2]=wifi-iface\n"
        "wireless.@wifi-iface[2].ssid='anon1'\n";
    EXPECT_EQ(ok({"show", "wireless"}), expect);
    ok({"commit"});
    // Reading the committed file gives the same listing as the staged view did.
    EXPECT_EQ(ok({"show", "wireless"}), expect);
    EXPECT_NE(slurp(conf("wireless")).find("\tlist maclist 'a '\\''b'\\'''\n"), std::string::npos);

    // Setting a list option replaces the whole list.
    ok({"set", "wireless.main2_4.maclist=only"});
    EXPECT_EQ(ok({"show", "wireless.main2_4.maclist"}), "wireless.main2_4.maclist='only'\n");

    // An empty value removes a section too; a missing option is no fault.
    ok({"set", "wireless.main2_4.nothing="});
    ok({"set", "wireless.main2_4="});
    // The earlier commit cleared the staging, and the set of a missing option staged nothing, so
    // only these two changes remain.
    EXPECT_EQ(ok({"changes"}), "wireless.main2_4.maclist='only'\n-wireless.main2_4\n");
}

TEST_F(UciTest, TypeIndexAddressing)
{
    spill(conf("wireless"), kWireless);
    // Negative indexes count from the end: with three wifi-iface sections, -1 is anon1 and -3 is
    // main2_4.
    struct {
        const char *key;
        const char *value;
    } gets[] = {
        {"wireless.@wifi-iface[0].ssid", "Home\n"},  // named sections count too
        {"wireless.@wifi-iface[1].ssid", "anon0\n"},
        {"wireless.@wifi-iface[-1].ssid", "anon1\n"},
        {"wireless.@wifi-iface[-3]", "wifi-iface\n"},
        {"wireless.@wifi-device[0].channel", "6\n"},
    };
    for (const auto &g : gets)
        EXPECT_EQ(ok({"get", g.key}), g.value) << g.key;
    // Indexes 3 and -4 fall outside the three sections, and no section has type none.
    for (const char *missing : {"wireless.@wifi-iface[3].ssid", "wireless.@wifi-iface[-4]", "wireless.@none[0]"}) {
        ToolRun r = uci({"get", missing});
        EXPECT_EQ(r.status, 1) << missing;
        EXPECT_EQ(r.err, "uci: Entry not found\n") << missing;
    }
    EXPECT_EQ(ok({"show", "wireless.@wifi-iface[-2]"}),
              "wireless.@wifi-iface[1]=wifi-iface\nwireless.@wifi-iface[1].ssid='anon0'\n");
    // A named section reached by index is shown under its own name.
    EXPECT_EQ(ok({"show", "wireless.@wifi-iface[0].ssid"}), "wireless.main2_4.ssid='Home'\n");

    // Delete the first anonymous one: the next takes its index, and a later
    // change through that index lands on the right section after commit.
    ok({"delete", "wireless.@wifi-iface[1]"});
    // After the delete, anon1 is both @wifi-iface[1] and [-1], so both changes must land on it,
    // read back through the library and again after commit.
    ok({"set", "wireless.@wifi-iface[1].hidden=1"});
    ok({"set", "wireless.@wifi-iface[-1].mode=ap"});
    EXPECT_STREQ(uci_safe_get("wireless.@wifi-iface[1].ssid"), "anon1");
    ok({"commit", "wireless"});
    EXPECT_EQ(ok({"show", "wireless.@wifi-iface[1]"}),
              "wireless.@wifi-iface[1]=wifi-iface\n"
              "wireless.@wifi-iface[1].ssid='anon1'\n"
              "wireless.@wifi-iface[1].hidden='1'\n"
              "wireless.@wifi-iface[1].mode='ap'\n");
    // The section lookup of the WPS import: section name from a show line.
    EXPECT_EQ(system((TOOL_RUNNER "'" BUILD_BIN "/uci' -c '" + store_.confdir + "' -P '" + store_.savedir +
                      "' show wireless | grep -q \"^wireless.main2_4.ssid='Home'$\"")
                         .c_str()),
              0);
}

// ---- errors --------------------------------------------------------------

struct ErrorCase {
    std::vector<std::string> args;
    // The expected exit code: 1 for a failed command, 255 for bad usage.
    int status;
    const char *err;  // exact, or a prefix when it ends in "..."
};

TEST_F(UciTest, ErrorsAndUsage)
{
    spill(conf("wireless"), kWireless);
    const std::string usage = "Usage: uci [<options>] <command> [<arguments>]\n...";
    // set on a missing section is Invalid argument while a missing package is Entry not found; set
    // without '=' and get of a bare package are invalid, and the last five cases are usage errors
    // (no command, unknown command, too few or too many arguments, unknown option).
    const ErrorCase cases[] = {
        {{"get", "wireless.main2_4.nope"}, 1, "uci: Entry not found\n"},
        {{"-q", "get", "wireless.main2_4.nope"}, 1, ""},
        {{"get", "wireless.nope.ssid"}, 1, "uci: Entry not found\n"},
        {{"get", "wireless.nope"}, 1, "uci: Entry not found\n"},
        {{"get", "nopkg.s.o"}, 1, "uci: Entry not found\n"},
        {{"show", "nopkg"}, 1, "uci: Entry not found\n"},
        {{"show", "wireless.main2_4.nope"}, 1, "uci: Entry not found\n"},
        {{"delete", "wireless.main2_4.nope"}, 1, "uci: Entry not found\n"},
        {{"delete", "wireless.nope"}, 1, "uci: Entry not found\n"},
        {{"set", "wireless.nope.ssid=x"}, 1, "uci: Invalid argument\n"},
        {{"add_list", "wireless.nope.l=x"}, 1, "uci: Invalid argument\n"},
        {{"set", "wireless.main2_4.ssid"}, 1, "uci: Invalid argument\n"},
        {{"set", "wireless.nope.ssid="}, 1, "uci: Invalid argument\n"},
        {{"set", "wireless.nope="}, 1, "uci: Invalid argument\n"},
        {{"set", "wireless.s=bad type"}, 1, "uci: Invalid argument\n"},
        {{"set", "nopkg.s=t"}, 1, "uci: Entry not found\n"},
        {{"get", "wireless..ssid"}, 1, "uci: Invalid argument\n"},
        {{"get", "wireless.main2_4.ssid.x"}, 1, "uci: Invalid argument\n"},
        {{"get", "wireless.main 2_4.ssid"}, 1, "uci: Invalid argument\n"},
        {{"get", "wireless"}, 1, "uci: Invalid argument\n"},
        {{"commit", "nopkg"}, 1, "uci: Entry not found\n"},
        {{}, 255, usage.c_str()},
        {{"frobnicate"}, 255, usage.c_str()},
        {{"get"}, 255, usage.c_str()},
        {{"get", "a.b.c", "d"}, 255, usage.c_str()},
        {{"-x", "show"}, 255, usage.c_str()},
    };
    for (const ErrorCase &c : cases) {
        std::string what;
        for (const std::string &a : c.args)
            what += a + " ";
        SCOPED_TRACE(what);
        ToolRun r = uci(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        std::string err = c.err;
        // A trailing ... turns the expectation into a prefix match of the text before it.
        if (err.size() >= 3 && err.compare(err.size() - 3, 3, "...") == 0)
            EXPECT_EQ(r.err.substr(0, err.size() - 3), err.substr(0, err.size() - 3));
        else
            EXPECT_EQ(r.err, err);
    }
    // None of the failures staged anything.
    EXPECT_EQ(ok({"changes"}), "");
    // The committed file is also left as written.
    EXPECT_EQ(slurp(conf("wireless")), kWireless);
}

// ---- the utility library -------------------------------------------------

TEST_F(UciTest, LibraryGetSetCommit)
{
    // Section names here are global and 0; digits alone are valid section names.
    spill(conf("kidsconf"),
          "config global 'global'\n\toption global_TimerEnabled '1'\n"
          "config client '0'\n\toption MAC '00:11:22:33:44:55'\n");

    // Several results held at once, never null.
    char *timer = uci_safe_get("kidsconf.global.global_TimerEnabled");
    char *mac = uci_safe_get("kidsconf.0.MAC");
    char *none = uci_safe_get("kidsconf.1.MAC");
    // A malformed key and a missing package give an empty string, not null, just like a missing
    // option.
    char *bad = uci_safe_get("not a key");
    char *nopkg = uci_safe_get("nopkg.a.b");
    ASSERT_TRUE(timer && mac && none && bad && nopkg);
    EXPECT_STREQ(timer, "1");
    EXPECT_STREQ(mac, "00:11:22:33:44:55");
    EXPECT_STREQ(none, "");
    EXPECT_STREQ(bad, "");
    EXPECT_STREQ(nopkg, "");
    uci_free();

    // A missing client section is created with type "client".
    EXPECT_EQ(uci_set_option("kidsconf.1.MAC", "66:77:88:99:AA:BB"), 0);
    EXPECT_EQ(uci_set_option("kidsconf.1.Name", "Kid's tablet; $(x)"), 0);
    EXPECT_EQ(uci_set_option("kidsconf.0.Name", "First"), 0);
    EXPECT_EQ(uci_set_option("nopkg.1.MAC", "x"), -1);
    EXPECT_EQ(uci_set_option("kidsconf.1.bad name", "x"), -1);
    EXPECT_EQ(uci_set_option("kidsconf.1.MAC", nullptr), -1);
    EXPECT_EQ(uci_set_option("kidsconf.2.Name", ""), 0);  // no empty section "2" appears
    // The library reads its own staged change, while the committed file does not hold it yet.
    EXPECT_STREQ(uci_safe_get("kidsconf.1.MAC"), "66:77:88:99:AA:BB");
    EXPECT_EQ(slurp(conf("kidsconf")).find("66:77"), std::string::npos);

    EXPECT_EQ(uci_commit_package("kidsconf"), 0);
    // Committing a package that does not exist fails with -1.
    EXPECT_EQ(uci_commit_package("nopkg"), -1);
    // The new section 1 follows 0 with type client, the new Name of 0 comes after its MAC, and the
    // value with a quote keeps its '\'' form.
    EXPECT_EQ(ok({"show", "kidsconf"}),
              "kidsconf.global=global\n"
              "kidsconf.global.global_TimerEnabled='1'\n"
              "kidsconf.0=client\n"
              "kidsconf.0.MAC='00:11:22:33:44:55'\n"
              "kidsconf.0.Name='First'\n"
              "kidsconf.1=client\n"
              "kidsconf.1.MAC='66:77:88:99:AA:BB'\n"
              "kidsconf.1.Name='Kid'\\''s tablet; $(x)'\n");
    EXPECT_FALSE(exists(saved("kidsconf")));
}

// ---- concurrent writers ----------------------------------------------------

TEST_F(UciTest, ConcurrentWritersLoseNothing)
{
    spill(conf("kidsconf"), "config client 'w'\n");
    // Three writers of 50 options each put 150 distinct options into the one section w.
    const int kEach = 50;
    // Two library writers committing after every change, and a tool writer,
    // all at once.
    std::vector<pid_t> kids;
    for (int w = 0; w < 2; w++) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child runs only its loop and leaves through _exit, so it never returns into the test
        // and never runs TearDown, which would delete the folders under the other writers.
        if (pid == 0) {
            bool good = true;
            for (int i = 0; i < kEach; i++) {
                std::string key = "kidsconf.w.lib" + std::to_string(w) + "_" + std::to_string(i);
                // &= keeps the loop going after a failure; the result reaches the parent only as
                // the exit status.
                good &= uci_set_option(key.c_str(), std::to_string(i).c_str()) == 0;
                good &= uci_commit_package("kidsconf") == 0;
            }
            _exit(good ? 0 : 1);
        }
        kids.push_back(pid);
    }
    pid_t tool = fork();
    ASSERT_GE(tool, 0);
    if (tool == 0) {
        bool good = true;
        for (int i = 0; i < kEach; i++) {
            // uci() forks again, so the tool child waits for each run before starting the next.
            good &= uci({"set", "kidsconf.w.tool_" + std::to_string(i) + "=" + std::to_string(i)}).status == 0;
            // Commits after i = 9, 19, 29, 39 and 49, so the last set is committed too.
            if (i % 10 == 9)
                good &= uci({"commit", "kidsconf"}).status == 0;
        }
        _exit(good ? 0 : 1);
    }
    kids.push_back(tool);
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    EXPECT_FALSE(exists(saved("kidsconf")));  // the tool's last commit came last for it
    Package pkg;
    // No staging is left, so this is the committed file as the last writer left it.
    ASSERT_EQ(load_package(store_, "kidsconf", &pkg, nullptr, nullptr), ST_OK);
    ASSERT_EQ(pkg.sections.size(), 1u);
    std::vector<std::string> missing;
    for (const char *prefix : {"lib0_", "lib1_", "tool_"}) {
        for (int i = 0; i < kEach; i++) {
            std::string name = prefix + std::to_string(i);
            bool found = false;
            // An option counts only with exactly one value equal to its index; a lost update would
            // drop it.
            for (const Option &o : pkg.sections[0].options)
                found |= o.name == name && o.values.size() == 1 && o.values[0] == std::to_string(i);
            if (!found)
                missing.push_back(name);
        }
    }
    // The message is built only when the expectation fails, so missing[0] is read only when the
    // list has an entry.
    EXPECT_TRUE(missing.empty()) << missing.size() << " lost, e.g. " << missing[0];
}

}  // namespace
