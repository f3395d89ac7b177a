#pragma once

#include <string>

namespace glimtra {

// Runs `command` (as `swaymsg` would) in the sway session whose socket SWAYSOCK names; false
// outside sway, or when sway does not answer within a second or refuses the command.
bool run_sway_command(const std::string& command);

}  // namespace glimtra
