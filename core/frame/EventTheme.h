#pragma once

#include <string>

// The look of an event's cards and photobooks. Stored on the service and in the
// current-event record as a lower-case name.
enum class EventTheme : int { Standard = 0, Birthday = 1, Wedding = 2, Memorial = 3 };

// "birthday", "wedding", "memorial"; anything else (Standard included) "standard".
std::string themeToString(EventTheme theme);
// Letter case is ignored; an unknown or empty name is Standard.
EventTheme stringToTheme(const std::string& name);
// The theme identifier the photobook export writes; empty for a number outside the enumeration.
std::string exportString(EventTheme theme);
