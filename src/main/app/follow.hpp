#pragma once

#include <cstdint>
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
    std::vector<std::string> seen_lines;  // the last reading's messages, what the next one is matched against
    std::vector<std::uint64_t> seen_rows;  // the signatures of the rows it read
    std::optional<ScreenImage> pending;   // a settled change waiting for the job in flight
    // New messages waiting for the service, and those on their way to it: read on meanwhile.
    std::vector<std::string> waiting;
    std::vector<std::string> sending;
};

}  // namespace glimtra
