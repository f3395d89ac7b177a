#include <string>
#include <vector>

#include "main/translation/translation.hpp"
#include "platform/shell/program.hpp"

int main(int argc, char** argv) {
    return glimtra::run_program(std::vector<std::string>(argv, argv + argc),
                                glimtra::ServiceAccess{std::string(glimtra::MYMEMORY_ENDPOINT), {}});
}
