// The helpers of util.h that need libutils, apart from the others, which
// kids and the fuzz targets take without it.
#include "libutils.h"
#include "util.h"

void set_list_field(int radio, int field, const char *key, const char *value)
{
    set_nth_value_flash(radio, field, key, list_field_ok(value) ? value : "");
}
