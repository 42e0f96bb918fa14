/*
 * Keeps the lock path and a once-only flag, so settings_lock_hold locks at most once per
 * settings_lock_use call.
 */
#include "nvram/settings_lock.h"

#include "common/lock_file.h"

namespace {

const char *lock_path = nullptr;
bool tried = false;

}  // namespace

void settings_lock_use(const char *path)
{
    lock_path = path;
    tried = false;
}

void settings_lock_hold()
{
    if (!lock_path || tried)
        return;
    tried = true;
    lock_file_hold(lock_path);
}
