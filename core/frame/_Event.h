#pragma once

#include <string>

// The record of the event being viewed, filled from the event lookup reply. A plain
// value: copies carry all eight strings (the back stack saves and restores it whole).
struct _Event {
    std::string name;        // "EvtName"
    std::string ID;          // "EvtID"
    std::string description; // "EvtDesc"
    std::string location;    // "EvtLoc"
    // "EvtStartTime", "YYYY-MM-DD hh:mm": year at 0 (4 digits), month at 5, day at 8,
    // hour at 11, minute at 14 (2 digits each).
    std::string startTime;
    std::string reserved; // never filled; keeps the record's eight members
    std::string type;     // "EvtType"
    std::string theme;    // "EvtTheme", the stored theme name

    bool operator==(const _Event&) const = default;
};
