// A row of the "what each outcome of the last timer leaves" tables of the print commands.
#pragma once

#include "support/fakes.h"

#include <QString>
#include <functional>
#include <ostream>

struct Outcome {
    const char *name;
    std::function<void(fakes::FakePlatform &)> arrange;
    QString message; // empty: none
    bool printed;
    bool frontGivenBack;
    bool paletteHidden; // hidden again by the command
    QString frontAfter; // the program in front at the end
};

inline void PrintTo(const Outcome &o, std::ostream *os) { *os << o.name; }
