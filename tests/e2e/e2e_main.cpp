// The program as shipped, except that it talks to a stand-in of the translation service:
//   glimtra-e2e --service-endpoint URL --service-ca FILE [the program's own arguments]
#include <iostream>
#include <string>
#include <vector>

#include "platform/desktop.hpp"
#include "platform/shell/program.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args = glimtra::process_arguments(argc, argv);
    glimtra::ServiceAccess service;
    std::vector<std::string> program_args{args.front()};
    std::size_t i = 1;
    for (; i + 1 < args.size(); i += 2) {
        if (args[i] == "--service-endpoint") {
            service.endpoint = args[i + 1];
        } else if (args[i] == "--service-ca") {
            service.ca_file = args[i + 1];
        } else {
            break;
        }
    }
    if (service.endpoint.empty()) {
        std::cerr << "usage: glimtra-e2e --service-endpoint URL --service-ca FILE [program arguments]\n";
        return 2;
    }
    program_args.insert(program_args.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return glimtra::run_program(std::move(program_args), service);
}
