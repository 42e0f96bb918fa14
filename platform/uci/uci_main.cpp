// uci: command-line access to the router's UCI packages.
//
// Exit status: 0 on success, 1 when the command fails (the reason on
// standard error as "uci: ...", unless -q), 255 on bad usage.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "uci_core.h"

using namespace ucisim;

namespace {

// Per-run state: the folders from -c and -P, the -q flag, and perr, which an operation fills and
// main reads only when the status is ST_PARSE.
struct Context {
    Store store;
    bool quiet = false;
    ParseError perr;
};

// min_args and max_args bound the words that follow the command name; run receives that count and
// argv pointing just past the name.
struct ToolCommand {
    const char *name;
    const char *args;
    int min_args;
    int max_args;
    Status (*run)(Context &ctx, int argc, char **argv);
};

// Writes the string's full size with fwrite, so a value holding a zero byte is not cut short as a
// C-string print would cut it.
void put(const std::string &text)
{
    fwrite(text.data(), 1, text.size(), stdout);
}

// A '=' in the key is rejected, and list elements with blanks are quoted as `show` quotes them;
// nothing is printed on failure.
Status cmd_get(Context &ctx, int, char **argv)
{
    Ref ref;
    std::string value;
    Status st = parse_ref(argv[0], false, &ref);
    if (st == ST_OK)
        st = op_get(ctx.store, ref, &value, &ctx.perr, true);
    if (st == ST_OK)
        put(value + "\n");
    return st;
}

// No create type is passed, so setting an option of a section that does not exist fails instead of
// creating the section.
Status cmd_set(Context &ctx, int, char **argv)
{
    Ref ref;
    Status st = parse_ref(argv[0], true, &ref);
    if (st == ST_OK)
        st = op_set(ctx.store, ref, nullptr, &ctx.perr);
    return st;
}

Status cmd_add_list(Context &ctx, int, char **argv)
{
    Ref ref;
    Status st = parse_ref(argv[0], true, &ref);
    if (st == ST_OK)
        st = op_add_list(ctx.store, ref, &ctx.perr);
    return st;
}

Status cmd_delete(Context &ctx, int, char **argv)
{
    Ref ref;
    Status st = parse_ref(argv[0], false, &ref);
    if (st == ST_OK)
        st = op_delete(ctx.store, ref, &ctx.perr);
    return st;
}

// Without an argument the Ref keeps an empty package, which op_show takes as listing every
// package. Lines appended before a failure are still printed.
Status cmd_show(Context &ctx, int argc, char **argv)
{
    Ref ref;
    if (argc > 0) {
        Status st = parse_ref(argv[0], false, &ref);
        if (st != ST_OK)
            return st;
    }
    std::string out;
    Status st = op_show(ctx.store, ref, &out, &ctx.perr);
    put(out);
    return st;
}

Status cmd_changes(Context &ctx, int argc, char **argv)
{
    std::string out;
    Status st = ST_OK;
    if (argc > 0) {
        st = op_changes(ctx.store, argv[0], &out);
    } else {
        // Packages are visited in staged_packages order, and the first failure stops further
        // calls; the output gathered so far is still printed.
        for (const std::string &pkg : staged_packages(ctx.store))
            if (st == ST_OK)
                st = op_changes(ctx.store, pkg, &out);
    }
    put(out);
    return st;
}

// Unlike changes, a failure does not stop the loop: every staged package gets its commit, and the
// first failure is what is returned.
Status cmd_commit(Context &ctx, int argc, char **argv)
{
    if (argc > 0)
        return op_commit(ctx.store, argv[0], &ctx.perr);
    Status first = ST_OK;
    for (const std::string &pkg : staged_packages(ctx.store)) {
        Status st = op_commit(ctx.store, pkg, &ctx.perr);
        if (first == ST_OK)
            first = st;
    }
    return first;
}

// main looks these up by exact name; usage lists them in this order.
constexpr ToolCommand commands[] = {
    {"show", "[<config>[.<section>[.<option>]]]", 0, 1, cmd_show},
    {"get", "<config>.<section>[.<option>]", 1, 1, cmd_get},
    {"set", "<config>.<section>[.<option>]=<value>", 1, 1, cmd_set},
    {"add_list", "<config>.<section>.<option>=<string>", 1, 1, cmd_add_list},
    {"delete", "<config>.<section>[.<option>]", 1, 1, cmd_delete},
    {"commit", "[<config>]", 0, 1, cmd_commit},
    {"changes", "[<config>]", 0, 1, cmd_changes},
};

int usage()
{
    fprintf(stderr, "Usage: uci [<options>] <command> [<arguments>]\n\nCommands:\n");
    for (const ToolCommand &c : commands)
        fprintf(stderr, "\t%-9s%s\n", c.name, c.args);
    fprintf(stderr,
            "\nOptions:\n"
            "\t-c <path>  set the search path for config files (default: /etc/config)\n"
            "\t-P <path>  set the path for staged changes (default: /tmp/.uci)\n"
            "\t-q         quiet mode (don't print error messages)\n");
    return 255;
}

}  // namespace

int main(int argc, char **argv)
{
    Context ctx;
    // Keeps getopt silent; an unknown option comes back as '?' and ends in the usage text.
    opterr = 0;
    int opt;
    // The leading '+' stops option parsing at the first word that is not an option, so `uci get -q
    // k` passes two arguments to get and fails the count check.
    while ((opt = getopt(argc, argv, "+c:P:q")) != -1) {
        switch (opt) {
        case 'c':
            ctx.store.confdir = optarg;
            break;
        case 'P':
            ctx.store.savedir = optarg;
            break;
        case 'q':
            ctx.quiet = true;
            break;
        default:
            return usage();
        }
    }
    if (optind >= argc)
        return usage();
    const char *name = argv[optind];
    int nargs = argc - optind - 1;
    for (const ToolCommand &c : commands) {
        if (strcmp(c.name, name) != 0)
            continue;
        if (nargs < c.min_args || nargs > c.max_args)
            return usage();
        Status st = c.run(ctx, nargs, argv + optind + 1);
        // Flushed before any error line goes to standard error.
        fflush(stdout);
        if (st == ST_OK)
            return 0;
        if (!ctx.quiet) {
            if (st == ST_PARSE)
                fprintf(stderr, "uci: Parse error (%s) at line %d, byte %d\n", ctx.perr.reason,
                        ctx.perr.line, ctx.perr.byte);
            else
                fprintf(stderr, "uci: %s\n", status_text(st));
        }
        return 1;
    }
    // No command has this name.
    return usage();
}
