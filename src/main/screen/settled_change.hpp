#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace glimtra {

// Tells when a watched region is worth reading: once it has changed and then stayed the same for
// one more grab, so that a chat that scrolls is read when it stops. The first grab counts as a
// change.
class SettledChange {
public:
    // True when `grab` (the region's bytes, in any fixed format) is the one to read.
    bool settled(std::span<const std::uint8_t> grab) {
        const bool same = grab.size() == last_.size() && std::equal(grab.begin(), grab.end(), last_.begin());
        if (!same) {
            last_.assign(grab.begin(), grab.end());
            changed_ = true;
            return false;
        }
        const bool read = changed_;
        changed_ = false;
        return read;
    }

    // A change was seen and waits for the grab that shows it settled.
    bool settling() const { return changed_ && !last_.empty(); }

private:
    std::vector<std::uint8_t> last_;
    bool changed_ = true;
};

}  // namespace glimtra
