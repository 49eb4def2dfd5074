// Tapsel's application id, from its maker's web address: the name of its .desktop file, icon,
// metainfo and autostart entry, and what portals and docks match its windows by.
#pragma once

inline const char *const kApplicationId = "com.orlenby.Tapsel";
