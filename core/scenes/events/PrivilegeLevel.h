#pragma once

#include <cstdint>

// What a user may do in one event: a bit mask made from the management level that the
// service reports for the user and the event.
class PrivilegeLevel {
public:
    enum Flag : int {
        OptionTiles = 1,    // upload gallery, photobook, third tile
        Continue = 2,       // into the event camera
        EditEvent = 4,
        InviteGuest = 8,
        InviteManager = 16, // also adding photos to the upload gallery and reordering it
        ManageImages = 32,  // deleting event images; deleting and saving gallery photos
        AnyOption = 60,     // the options button at all
    };

    // Levels 0..5; any other level is refused (logged) and the mask stays as it was.
    void setPrivilegeLevel(int level);
    // True when the mask and the flags share a bit.
    bool hasPrivilege(int flags) const { return (mask & flags) != 0; }
    std::uint8_t getMask() const { return mask; }

private:
    std::uint8_t mask = 0;
};
