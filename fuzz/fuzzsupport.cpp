/*
 * Supplies the shared fuzz helpers: a framework that ignores every call and reports a 1024x768
 * screen, bound once into the platform services; an input reader that takes bytes from the front
 * and gives zeros once the input is empty; and a failure that prints and aborts.
 */
#include "fuzzsupport.h"

#include "platform/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

class QuietFramework : public platform::Framework {
public:
    void beep() override {}
    void messageBox(const QString &) override {}
    void yield() override {}
    void waitYield() override {}
    void openUrl(const QString &) override {}
    QSize mainScreenSize() override { return {1024, 768}; }
};

} // namespace

void bindServices()
{
    static QuietFramework framework;
    // Initialised once, on the first call only.
    static const bool bound = [] {
        platform::Services services;
        services.framework = &framework;
        platform::bind(services);
        return true;
    }();
    (void)bound;
}

uint8_t Input::byte()
{
    if (!size_)
        return 0;
    --size_;
    return *data_++;
}

int32_t Input::int32()
{
    uint32_t v = 0;
    // Big-endian: bytes 01 02 03 04 give 0x01020304, and missing bytes read as zero.
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | byte();
    int32_t out;
    std::memcpy(&out, &v, sizeof out);
    return out;
}

QByteArray Input::bytes(size_t n)
{
    n = n < size_ ? n : size_;
    QByteArray out(reinterpret_cast<const char *>(data_), qsizetype(n));
    data_ += n;
    size_ -= n;
    return out;
}

void fail(const char *what)
{
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

} // namespace fuzz
