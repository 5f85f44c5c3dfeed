#pragma once

// The state of a camera as its icon on the map shows it: set by the status
// tick from what the server reports, drawn by the map view in its colour.
namespace camera_state {

enum Code : int
{
    kNotWorking = 0, // grey
    kWorking = 1,    // green
    kInAlarm = 2,    // red: motion alarm, on maps that show detector alarms
    kMarked = 3,     // blue
};

} // namespace camera_state
