/*
 * Test harness for the kids end-to-end suites: it builds the text of conf files, status lines and
 * kidsconf sections that tests compare byte for byte, and drives the daemon through a shell loop
 * on the router that polls control files in sim/ctl. Each control file is written whole, and
 * control() returns only once the loop has removed it, so starts, kills and signals happen in
 * order. Time is measured in daemon passes, counted from the request log, and every wait fails
 * after a set number of passes or after kStall of real time with no new pass.
 */
#include "kids_router.h"

#include <chrono>
#include <regex>

namespace kids_e2e {

namespace {

// Real time after which a daemon that begins no pass is taken for stuck.
constexpr auto kStall = std::chrono::seconds(60);

// One argument for the shell, quoted.
std::string quoted(const std::string &s)
{
    // Each single quote becomes '\'' (close, escaped quote, reopen), so it's turns into 'it'\''s'
    // and the shell sees one word.
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

}  // namespace

std::string row(char v)
{
    // 47 characters hold 24 hour values at the even positions with commas between them, e.g.
    // row('1') is "1,1,...,1".
    std::string s(47, ',');
    for (int h = 0; h < 24; ++h)
        s[2 * h] = v;
    return s;
}

Conf &Conf::days(char v)
{
    for (std::string &d : rows)
        d = row(v);
    // Returning *this lets a braced Conf be finished in one expression, as Conf{...}.days('0').
    return *this;
}

std::string Conf::text() const
{
    std::string t = "MAC=" + mac + "\nID=-1\nMachineName=" + name +
                    "\nTimerOn=" + std::to_string(timer) +
                    "\nScheduleOn=" + std::to_string(schedule) + "\nSetTime=" + set_time + "\n";
    for (int d = 0; d < 7; ++d)
        t += "Schedule" + std::to_string(d) + "=" + rows[d] + "\n";
    // Fields stay in this order because tests compare the file text exactly.
    return t + "Valid=" + std::to_string(valid) + "\n";
}

std::string Line::text() const
{
    auto b = [](bool v) { return v ? "true" : "false"; };
    // Key order, quoting and the trailing newline must match the daemon's status lines, since
    // tests compare whole strings.
    return "{\"id\":\"" + id + "\",\"mac\":\"" + mac + "\",\"type\":\"" + type +
           "\",\"name\":\"" + name + "\",\"host\":\"" + host +
           "\",\"timer\":{\"timerEnabled\":" + b(timer) + ",\"scheduleEnabled\":" + b(schedule) +
           ",\"limit\":\"" + limit + "\"},\"status\":{\"remaining\":\"" + remaining +
           "\",\"connected\":" + b(connected) + ",\"ip\":\"" + ip + "\",\"removed\":" + b(removed) +
           "}}\n";
}

std::string kidsconf_text(bool timer, bool schedule, const std::vector<Entries> &clients)
{
    // The text opens with a newline and the global section, so callers can insert options before
    // the first "\nconfig client" or append them at the end.
    std::string t = std::string("\nconfig global 'global'\n\toption global_TimerEnabled '") +
                    (timer ? "1" : "0") + "'\n\toption global_ScheduleEnabled '" +
                    (schedule ? "1" : "0") + "'\n";
    for (size_t i = 0; i < clients.size(); ++i) {
        t += "\nconfig client '" + std::to_string(i) + "'\n";
        for (const auto &[name, value] : clients[i])
            t += "\toption " + name + " '" + value + "'\n";
    }
    return t;
}

long seconds_of(const std::string &hms)
{
    std::smatch m;
    static const std::regex re("([0-9]+):([0-9]{2}):([0-9]{2})");
    if (!std::regex_match(hms, m, re))
        return -1;
    // Hours may have any number of digits, so "1:02:03" gives 3723 and "25:00:00" gives 90000; any
    // other shape gives -1.
    return std::stol(m[1]) * 3600 + std::stol(m[2]) * 60 + std::stol(m[3]);
}

Lines on_all(const std::string &what, const std::string &mac)
{
    Lines out;
    for (const std::string &i : kAclIfs)
        out.push_back("iwpriv " + i + " set " + what + "=" + mac);
    return out;
}

Lines cat(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The loop polls its files: start (a script that starts a daemon), sig (a
// signal to send), kill (a signal, the file removed once no kids is left),
// storm (a number of SIGUSR1), stop.
void KidsRouter::start_daemon(const Start &how)
{
    if (!running_) {
        host("mkdir -p '" + r.path("sim/ctl") + "'");
        // On kill, the loop removes the file only after no process named kids is left, so a
        // kill_daemon() that returns means the daemon is gone.
        const std::string script =
            "C=/sim/ctl; until [ -e $C/stop ]; do"
            " if [ -e $C/start ]; then sh $C/start; rm -f $C/start; fi;"
            " if [ -e $C/sig ]; then killall -$(cat $C/sig) kids; rm -f $C/sig; fi;"
            " if [ -e $C/kill ]; then killall -$(cat $C/kill) kids;"
            " while grep -qx kids /proc/[0-9]*/comm 2>/dev/null; do sleep 0.01; done;"
            " rm -f $C/kill; fi;"
            " if [ -e $C/storm ]; then for i in $(seq $(cat $C/storm)); do"
            " killall -USR1 kids; done; rm -f $C/storm; fi;"
            " sleep 0.02; done";
        loop_ = std::thread([this, script] {
            // Runs until stop() creates sim/ctl/stop; result_ is read only after join().
            result_ = r.run({"sh", "-c", script}, "", {kFaketime, "SIM_REQUEST_LOG=/sim/requests"});
        });
        running_ = true;
    }
    if (how.done)
        r.write("tmp/done", "");
    std::string s;
    // An empty clock makes libfaketime reread sim/ctl/clock on each call, so set_clock() moves a
    // running daemon's time; otherwise the time is fixed at start, e.g. FAKETIME='@... x150'.
    if (how.clock.empty())
        s = "export FAKETIME_TIMESTAMP_FILE=/sim/ctl/clock FAKETIME_NO_CACHE=1\n";
    else
        s = "export " + quoted("FAKETIME=" + how.clock + " x" + std::to_string(how.speed)) + "\n";
    for (const std::string &e : how.env)
        s += "export " + quoted(e) + "\n";
    s += "exec kids " + how.args + "\n";
    // Taken before the start file is written, so a first pass that begins during control() is
    // still counted.
    size_t before = passes();
    control("start", s);
    if (how.first_pass)
        wait_until([&] { return passes() > before; }, 1);
}

void KidsRouter::kill_daemon(const std::string &sig) { control("kill", sig); }

void KidsRouter::restart(const Start &how)
{
    kill_daemon("TERM");
    start_daemon(how);
}

void KidsRouter::signal(const std::string &sig)
{
    send(sig);
    // Two passes, so that one whole pass starts after the signal was sent.
    wait_passes(2);
}

void KidsRouter::storm(int n) const { r.replace("sim/ctl/storm", std::to_string(n)); }

bool KidsRouter::storming() const { return r.exists("sim/ctl/storm"); }

void KidsRouter::stop()
{
    if (!running_)
        return;
    r.write("sim/ctl/stop", "");
    loop_.join();
    running_ = false;
    // Join first, so that result_ holds the loop's exit status and standard error.
    EXPECT_EQ(result_.status, 0) << result_.err;
    // What the daemons wrote to standard error (a sanitizer's report among
    // it) explains a test that failed.
    if (HasFailure() && !result_.err.empty())
        std::fprintf(stderr, "standard error of the daemons:\n%s", result_.err.c_str());
}

void KidsRouter::set_clock(const std::string &faketime) const { r.replace("sim/ctl/clock", faketime); }

void KidsRouter::reboot() const
{
    // tmp and var are the RAM the daemon loses on a reboot; only the two folders it expects are
    // made again.
    host("rm -rf '" + r.path("tmp") + "' '" + r.path("var") + "' && mkdir -p '" +
         r.path("tmp/kidstimer") + "' '" + r.path("var/tmp") + "'");
    for (const std::string &i : kAclIfs)
        r.remove("sim/wifi/" + i + "/acl");
}

// Writes a control file and waits until the loop has done with it.
void KidsRouter::control(const std::string &file, const std::string &text) const
{
    // Whole at once: the loop may look in between, and a file it found
    // empty would start no daemon or send the default signal.
    const std::string rel = "sim/ctl/" + file;
    // replace() writes the file in one step, so the loop never reads it half written.
    r.replace(rel, text);
    auto until = std::chrono::steady_clock::now() + kStall;
    while (r.exists(rel) && std::chrono::steady_clock::now() < until)
        pause();
    // An ASSERT inside a helper returns only from the helper, so the test goes on after a stuck
    // loop is reported.
    ASSERT_FALSE(r.exists(rel)) << "the control loop left " << rel;
}

size_t KidsRouter::passes() const
{
    size_t n = 0;
    for (const std::string &l : lines_of(r.read("sim/requests")))
        n += l == "0x8BFF ra0";
    return n;
}

void KidsRouter::wait_passes(size_t n) const
{
    size_t want = passes() + n;
    // Allows exactly n passes, so the wait fails if the daemon falls behind.
    wait_until([&] { return passes() >= want; }, n);
}

bool KidsRouter::wait_until(const std::function<bool()> &pred, size_t max_passes) const
{
    size_t start = passes(), seen = start;
    auto last = std::chrono::steady_clock::now();
    for (;;) {
        if (pred())
            return true;
        size_t now = passes();
        if (now != seen) {
            seen = now;
            last = std::chrono::steady_clock::now();
        }
        // With max_passes 3, the wait fails only once a fourth pass has been logged and pred is
        // still false.
        if (now - start > max_passes) {
            ADD_FAILURE() << "not so after " << max_passes << " passes";
            return false;
        }
        // The stall timer restarts with every new pass, so a slow daemon that keeps making passes
        // is never cut off here.
        if (std::chrono::steady_clock::now() - last > kStall) {
            ADD_FAILURE() << "the daemon made no progress";
            return false;
        }
        pause();
    }
}

void KidsRouter::wait_remaining_at_most(const std::string &mac, long seconds) const
{
    long left = -1;
    // remaining() gives -1 while the client is not listed, so a missing line never counts as time
    // used up.
    wait_until([&] { return (left = remaining(mac)) >= 0 && left <= seconds; }, kAnyPasses);
    ASSERT_LE(left, seconds) << status_of(mac);
    ASSERT_GE(left, 0) << status_of(mac);
}

void KidsRouter::wait_acl(const std::string &mac, size_t n) const
{
    if (wait_until([&] { return acl_commands(mac).size() >= n; }, kAnyPasses))
        wait_passes(1);
}

std::string KidsRouter::line_in(const std::string &status_text, const std::string &mac)
{
    for (const std::string &l : lines_of(status_text))
        if (l.find("\"mac\":\"" + mac + "\"") != std::string::npos)
            return l;
    return "";
}

long KidsRouter::remaining_in(const std::string &status_text, const std::string &mac)
{
    std::smatch m;
    std::string line = line_in(status_text, mac);
    static const std::regex re("\"remaining\":\"([0-9:]+)\"");
    // -1 when mac has no line or the line has no remaining field.
    return std::regex_search(line, m, re) ? seconds_of(m[1]) : -1;
}

long KidsRouter::used_in(const std::string &text, const std::string &mac)
{
    for (const std::string &l : lines_of(text))
        if (l.rfind(mac + " ", 0) == 0)
            return std::stol(l.substr(mac.size() + 1));
    return -1;
}

Lines KidsRouter::acl_commands() const
{
    Lines out;
    for (const std::string &l : r.log())
        if (l.rfind("iwpriv ", 0) == 0)
            out.push_back(l);
    return out;
}

Lines KidsRouter::acl_commands(const std::string &mac) const
{
    Lines out;
    for (const std::string &l : acl_commands())
        if (l.size() > mac.size() && l.compare(l.size() - mac.size(), mac.size(), mac) == 0)
            out.push_back(l);
    return out;
}

bool KidsRouter::on_any_list(const std::string &mac) const
{
    for (const std::string &i : kAclIfs)
        if (r.read("sim/wifi/" + i + "/acl").find(mac) != std::string::npos)
            return true;
    return false;
}

void KidsRouter::conf(const std::string &mac, const std::string &text) const
{
    r.write("tmp/kidstimer/" + mac + ".conf", text);
}

void KidsRouter::command(const std::string &line) const
{
    r.write("tmp/kidstimer/kids_command", line);
}

void KidsRouter::stations(const std::string &ifname, const Lines &macs) const
{
    std::string text;
    for (const std::string &m : macs)
        text += m + " -50 10\n";
    r.write("sim/wifi/" + ifname + "/stations", text);
}

void KidsRouter::dpi() const
{
    r.write("sim/dpi/users", A + " 5 7 1 2 3 4 kids-ipad\n" + B + " 9 9 0 0 0 0 phone\n");
    r.write("tm_pattern/bwdpi.devdb.db",
            "# DPI device database\n"
            "5,7,0,0,0,0,\"Apple\",\"iOS\",\"Tablet\",\"iPad\",\"Apple iPad\",\"x\"\n"
            "6,1,1,1,1,1,\"Samsung\",\"Android\",\"Phone\",\"Galaxy\",\"Android Phone\",\"y\"\n");
}

}  // namespace kids_e2e
