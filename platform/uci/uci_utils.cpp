/*
 * Exposes C entry points that parse a key into a Ref, build a Store from the environment on every
 * call, and hand both to op_get, op_set or op_commit, mapping ST_OK to 0. Each text uci_safe_get
 * returns is copied into a malloc'd block on a list that uci_free releases.
 */
#include "uci_utils.h"

#include <stdlib.h>
#include <string.h>

#include "uci_core.h"

namespace {

using namespace ucisim;

// Texts handed out by uci_safe_get(), each in one block with its link.
struct Held {
    Held *next;
};

Held *held_texts = nullptr;
char empty_text[1];

char *hold(const std::string &text)
{
    // One allocation holds the link and, right after it, the text, so one free releases both.
    Held *h = static_cast<Held *>(malloc(sizeof(Held) + text.size() + 1));
    if (!h) {
        // On allocation failure a static empty text is returned; it is not on the list, so
        // uci_free never frees it.
        empty_text[0] = '\0';
        return empty_text;
    }
    char *copy = reinterpret_cast<char *>(h + 1);
    memcpy(copy, text.c_str(), text.size() + 1);
    h->next = held_texts;
    held_texts = h;
    return copy;
}

Store env_store()
{
    Store store;
    const char *conf = getenv("UCI_CONFDIR");
    const char *save = getenv("UCI_SAVEDIR");
    // An unset or empty variable keeps the Store's default folder.
    if (conf && *conf)
        store.confdir = conf;
    if (save && *save)
        store.savedir = save;
    return store;
}

}  // namespace

extern "C" char *uci_safe_get(const char *key)
{
    Ref ref;
    std::string value;
    if (parse_ref(key, false, &ref) != ST_OK || op_get(env_store(), ref, &value, nullptr) != ST_OK)
        value.clear();
    return hold(value);
}

extern "C" int uci_set_option(const char *key, const char *value)
{
    Ref ref;
    if (!value || parse_ref(key, false, &ref) != ST_OK)
        return -1;
    ref.has_value = true;
    ref.value = value;
    return op_set(env_store(), ref, "client", nullptr) == ST_OK ? 0 : -1;
}

extern "C" int uci_commit_package(const char *package)
{
    if (!package)
        return -1;
    return op_commit(env_store(), package, nullptr) == ST_OK ? 0 : -1;
}

extern "C" void uci_free(void)
{
    // Every pointer handed out by uci_safe_get becomes invalid here.
    while (held_texts) {
        Held *next = held_texts->next;
        free(held_texts);
        held_texts = next;
    }
}
