// UCI utility library: key-based access to UCI packages from C and C++.
//
// A key is "package.section.option" (also "package.section" for the
// section's type); a section may be named or addressed as @type[N], N
// counted from 0, negative from the end. Packages are read from /etc/config
// and changes staged under /tmp/.uci, the same files the `uci` tool uses;
// the environment variables UCI_CONFDIR and UCI_SAVEDIR, when set, name
// other folders (read at every call). Each call takes the package's lock,
// so concurrent processes using this library or the tool lose no change.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Value of the option (list values joined by single blanks), or "" when the
// key is malformed or the package, section or option does not exist. Never
// null. The text belongs to the library and stays valid until uci_free();
// any number of results may be held at once. Staged changes are seen.
char *uci_safe_get(const char *key);

// Stages key=value in the package's pending changes; 0 on success, -1 on
// failure (malformed key, missing package, staging file not writable).
// A missing named section is created with type "client" first. An empty
// value removes the option. Nothing is written to the package file until
// uci_commit_package().
int uci_set_option(const char *key, const char *value);

// Writes the package with its pending changes (to a temporary file renamed
// over the package file) and drops the pending changes; 0 on success, -1 on
// failure, in which case the pending changes are kept.
int uci_commit_package(const char *package);

// Releases every text returned by uci_safe_get() since the last call.
void uci_free(void);

#ifdef __cplusplus
}
#endif
