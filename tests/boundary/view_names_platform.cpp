// Must not compile: the view reaches no platform header.
#include "platform/glfw_shell.hpp"
