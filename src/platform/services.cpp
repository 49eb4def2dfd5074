/*
 * Keeps one copy of the bound service table by value; notifications fall back to a do-nothing sink
 * while none is bound.
 */
#include "platform/services.h"

namespace platform {

namespace {
Services bound;
}

void bind(const Services &services) { bound = services; }

const Services &services() { return bound; }

Notifications &notifications()
{
    static NoNotifications none;
    return bound.notifications ? *bound.notifications : none;
}

} // namespace platform
