/*
 * Opens libcups.so.2 once; when that fails, every name looks up as nullptr.
 */
#include "linux/print/libcups.h"

#include <dlfcn.h>

namespace platform::cups {

void *libcupsSymbol(const char *name)
{
    static void *const handle = dlopen("libcups.so.2", RTLD_LAZY | RTLD_LOCAL);
    return handle ? dlsym(handle, name) : nullptr;
}

} // namespace platform::cups
