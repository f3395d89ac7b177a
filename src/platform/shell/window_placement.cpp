#include "platform/shell/window_placement.hpp"

#include <algorithm>
#include <limits>

namespace glimtra {
namespace {

float overlap(float start_a, float length_a, float start_b, float length_b) {
    return std::max(0.0f, std::min(start_a + length_a, start_b + length_b) - std::max(start_a, start_b));
}

// Distance between two intervals; 0 when they meet.
float gap(float start_a, float length_a, float start_b, float length_b) {
    return std::max({0.0f, start_b - (start_a + length_a), start_a - (start_b + length_b)});
}

bool reachable_on(const Rect& window, const Rect& area) {
    return overlap(window.x, window.width, area.x, area.width) >= REACHABLE_TITLE_WIDTH &&
           overlap(window.y, TITLE_STRIP_HEIGHT, area.y, area.height) >= REACHABLE_TITLE_HEIGHT;
}

// Smaller is nearer: the squared distance between the rectangles, and among monitors the window
// overlaps, the larger shared area.
float remoteness(const Rect& window, const Rect& area) {
    const float dx = gap(window.x, window.width, area.x, area.width);
    const float dy = gap(window.y, window.height, area.y, area.height);
    if (dx > 0 || dy > 0) return dx * dx + dy * dy;
    return -overlap(window.x, window.width, area.x, area.width) *
           overlap(window.y, window.height, area.y, area.height);
}

// The start of a window of `length` kept inside the interval; the interval's start wins when the
// window is longer.
float keep_inside(float start, float length, float area_start, float area_length) {
    return std::max(area_start, std::min(start, area_start + area_length - length));
}

}  // namespace

std::optional<Rect> work_area_of(const Rect& window, const std::vector<Rect>& work_areas) {
    std::optional<Rect> nearest;
    float nearest_remoteness = std::numeric_limits<float>::infinity();
    for (const Rect& area : work_areas) {
        const float r = remoteness(window, area);
        if (r < nearest_remoteness) {
            nearest_remoteness = r;
            nearest = area;
        }
    }
    return nearest;
}

std::pair<float, float> reachable_position(const Rect& window, const std::vector<Rect>& work_areas) {
    if (work_areas.empty()) return {window.x, window.y};
    for (const Rect& area : work_areas) {
        if (reachable_on(window, area)) return {window.x, window.y};
    }
    const std::optional<Rect> nearest = work_area_of(window, work_areas);
    return {keep_inside(window.x, window.width, nearest->x, nearest->width),
            keep_inside(window.y, window.height, nearest->y, nearest->height)};
}

}  // namespace glimtra
