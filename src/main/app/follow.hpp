#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"

namespace glimtra {

// Following a chat box: the region is watched, and each settled change is read and its new
// lines translated. Off at every start.
struct FollowState {
    bool active = false;
    bool covered = false;  // our window lies over the region: paused
    ScreenRegion region;
    std::vector<std::string> seen_lines;  // the last reading, what the next one is matched against
    std::optional<ScreenImage> pending;   // a settled change waiting for the job in flight
    std::optional<ScreenImage> last_read; // what the last reading was given
};

}  // namespace glimtra
