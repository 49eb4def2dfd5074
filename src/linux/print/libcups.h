// libcups, reached by name at run time as Qt's CUPS support reaches it: the library Qt has
// loaded already, with the same per-thread last answer.
#pragma once

namespace platform::cups {

// A function of libcups 2; nullptr where the library or the function is missing.
void *libcupsSymbol(const char *name);

template <typename F> F libcupsFunction(const char *name)
{
    return reinterpret_cast<F>(libcupsSymbol(name));
}

} // namespace platform::cups
