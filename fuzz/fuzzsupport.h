// What every fuzz target shares: the services bound once (a framework whose yield does
// nothing), a reader of the input's bytes, and a check that aborts with a message.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Binds the services the code under test reaches; call once, at the first input.
void bindServices();

// The input, taken from the front.
class Input {
public:
    Input(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t byte();
    int32_t int32();
    // Up to n bytes; fewer when the input runs out.
    QByteArray bytes(size_t n);
    QByteArray rest() { return bytes(size_); }
    size_t left() const { return size_; }

private:
    const uint8_t *data_;
    size_t size_;
};

// A broken invariant: says which, and aborts so that the fuzzer keeps the input.
[[noreturn]] void fail(const char *what);
inline void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

} // namespace fuzz
