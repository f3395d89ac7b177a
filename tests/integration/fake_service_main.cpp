// fake-service: the local HTTPS stand-in of the translation service, for end-to-end runs.
//
//   fake-service --dir DIR [--log FILE] [--delay-ms N]
//
// Makes (or reuses) a throw-away CA and a certificate for 127.0.0.1 in DIR, listens on a free port
// of 127.0.0.1 and prints "PORT CA_FILE" as its first line. Every request gets the reply
// "[" + langpair + "] " + q after N ms; a q containing "SLOW" is answered after 20 s more, one
// containing "FAIL503" with status 503. Each received query string is appended to FILE.
// Runs until SIGINT or SIGTERM.
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include "integration/fake_service.hpp"

int main(int argc, char** argv) {
    std::string dir;
    std::string log_path;
    long delay_ms = 0;
    bool usage_error = argc % 2 == 0;
    for (int i = 1; i + 1 < argc && !usage_error; i += 2) {
        const std::string_view flag = argv[i];
        if (flag == "--dir") {
            dir = argv[i + 1];
        } else if (flag == "--log") {
            log_path = argv[i + 1];
        } else if (flag == "--delay-ms") {
            delay_ms = std::strtol(argv[i + 1], nullptr, 10);
        } else {
            usage_error = true;
        }
    }
    if (dir.empty() || usage_error) {
        std::cerr << "usage: fake-service --dir DIR [--log FILE] [--delay-ms N]\n";
        return 2;
    }

    // Block the stop signals before any thread starts, so that only sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    std::mutex log_mutex;
    std::ofstream log;
    if (!log_path.empty()) log.open(log_path, std::ios::app);

    try {
        const auto certificates = glimtra::fake::make_certificates(dir);
        glimtra::fake::Service service(certificates, [&](const glimtra::fake::Request& request) {
            if (log.is_open()) {
                std::lock_guard lock(log_mutex);
                log << request.query << std::endl;
            }
            glimtra::fake::Reply reply = glimtra::fake::echo(request);
            if (request.q.find("FAIL503") != std::string::npos) {
                reply.status = 503;
                reply.content_type = "text/html";
                reply.body = "<html><body>Service Unavailable</body></html>";
            }
            if (request.q.find("FAIL429") != std::string::npos) {
                reply.status = 429;
                reply.body = R"({"responseStatus":429,"responseDetails":"TOO MANY REQUESTS","responseData":null})";
            }
            reply.delay = std::chrono::milliseconds(delay_ms);
            // Long enough for a test on a busy machine to read the status line while it waits.
            if (request.q.find("SLOW") != std::string::npos) reply.delay += std::chrono::seconds(20);
            return reply;
        });
        std::cout << service.port() << ' ' << certificates.ca_file.string() << std::endl;

        int received = 0;
        sigwait(&stop_signals, &received);
    } catch (const std::exception& error) {
        std::cerr << "fake-service: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
