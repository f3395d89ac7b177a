#pragma once

#include <optional>
#include <string>

namespace glimtra {

// Where the running copy of `name` listens and which file it holds locked: in $XDG_RUNTIME_DIR
// when that is a folder of this user's that nobody else may enter, else in a folder of the same
// kind made in $TMPDIR (or /tmp). Nullopt when neither is usable.
struct RunningCopyPlace {
    std::string socket;
    std::string lock;
};
std::optional<RunningCopyPlace> running_copy_place(const std::string& name);

}  // namespace glimtra
