#!/usr/bin/env python3
"""Writes src/richtext/references.cpp: HTML's named character references, from the table of the
HTML standard as Python carries it (html.entities.html5), sorted by name for a binary search.
   scripts/references.py   (then clang-format -i src/richtext/references.cpp)"""
import html.entities
import os

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
rows = []
for name, value in sorted(html.entities.html5.items()):
    points = [ord(c) for c in value] + [0]
    rows.append('    {"%s", 0x%x, 0x%x},' % (name, points[0], points[1]))
with open(os.path.join(root, 'src', 'richtext', 'references.cpp'), 'w') as out:
    out.write('// HTML\'s named character references, written by scripts/references.py: do not edit.\n')
    out.write('#include "richtext/references.h"\n\n')
    out.write('namespace richtext {\n\n')
    out.write('const NamedReference kNamedReferences[] = {\n')
    out.write('\n'.join(rows))
    out.write('\n};\n\n')
    out.write('const std::size_t kNamedReferenceCount = std::size(kNamedReferences);\n\n')
    out.write('} // namespace richtext\n')
