// Must not compile: the core reaches no view header.
#include "view/view.hpp"
