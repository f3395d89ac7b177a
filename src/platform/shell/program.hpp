#pragma once

#include <string>
#include <vector>

namespace glimtra {

// Where the program sends its translations: the service's GET endpoint and the certificate
// authorities it trusts (empty: the system's store).
struct ServiceAccess {
    std::string endpoint;
    std::string ca_file;
};

// The whole program: launch options, settings, the window and its frames. Returns the exit status.
int run_program(std::vector<std::string> args, const ServiceAccess& service);

}  // namespace glimtra
