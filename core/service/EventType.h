#pragma once

#include <string>

// One kind of event offered when an event is created ("ETName", "EvtType").
class EventType {
public:
    std::string name;
    std::string type; // the numeric type code, as text
};
