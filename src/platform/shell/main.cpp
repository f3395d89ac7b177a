/*
 * Hands the command line and the translation endpoint to run_program, whose result becomes the
 * exit status.
 */
#include <string>
#include <vector>

#include "main/translation/translation.hpp"
#include "platform/desktop.hpp"
#include "platform/shell/program.hpp"

int main(int argc, char** argv) {
    return glimtra::run_program(glimtra::process_arguments(argc, argv),
                                glimtra::ServiceAccess{std::string(glimtra::MYMEMORY_ENDPOINT), {}});
}
