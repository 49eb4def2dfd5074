// HTML's named character references (&amp;, &alpha;, &notin;...), every one the HTML standard
// names, with and without the semicolon where it allows both.
#pragma once

#include <cstddef>
#include <iterator>

namespace richtext {

struct NamedReference {
    const char *name; // without the '&', with the ';' where the name has one
    char32_t first;
    char32_t second; // 0 for a reference that stands for one character
};

extern const NamedReference kNamedReferences[]; // sorted by name (strcmp)
extern const std::size_t kNamedReferenceCount;

} // namespace richtext
