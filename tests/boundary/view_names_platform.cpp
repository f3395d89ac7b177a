// Must not compile: the view reaches no platform header.
#include "platform/shell/glfw_shell.hpp"
