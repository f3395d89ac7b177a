// Must not compile: the core reaches no platform header.
#include "platform/x11/clipboard.hpp"
