#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/screen/screen_image.hpp"
#include "main/screen/screen_region.hpp"
#include "main/translation/translation_cache.hpp"

namespace glimtra {

struct App;
struct FollowOutcome;
class WindowShell;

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

// Ctrl + Alt + F: starts following the last region (asking for one first when there is none), or
// stops.
void toggle_following(App& app);
// Ends following; the status says so unless `quietly` (another message is already shown).
void stop_following(App& app, bool quietly = false);
// A frame's part: takes in what the watch saw and starts a reading when the job slot is free.
void follow_step(App& app, WindowShell& shell);
void apply_follow_outcome(App& app, FollowOutcome outcome);

// What a job cost at the service: counted for today; a finished quota stops following.
void note_service_use(App& app, const ServiceUse& use);

}  // namespace glimtra
