// Time per request of the translation client against the local stand-in of the service, next to
// the plain curl program fetching the same URL in the same run.
//
//   bench_translation_overhead [ROUNDS]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "integration/fake_service.hpp"
#include "platform/http/curl_http.hpp"
#include "main/translation/translation.hpp"

namespace {

// Fractional milliseconds, so that requests shorter than one millisecond do not round to zero.
double milliseconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is no number; raising it to 1 keeps the divisions by rounds below
    // valid.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    // The process id keeps the directories of benchmarks running at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("glimtra-bench-" + std::to_string(getpid()));
    const auto certificates = glimtra::fake::make_certificates(dir);
    glimtra::fake::Service service(certificates);
    const glimtra::TranslationService translation{
        service.endpoint(), glimtra::make_curl_client_factory({certificates.ca_file.string(), std::chrono::seconds(25)})};
    const std::string text = "Hello world, how are you today?";
    // Must stay the encoded form of the text above and of the pair en|tr (%7C is the bar), or the
    // two sides would fetch different things.
    const std::string url = service.endpoint() + "?q=Hello+world%2C+how+are+you+today%3F&langpair=en%7Ctr";
    // With -f an HTTP error becomes a nonzero exit code, which the checks below rely on. The
    // single quotes keep the shell from splitting the URL at its &.
    const std::string command =
        "curl -sf -o /dev/null --cacert '" + certificates.ca_file.string() + "' '" + url + "'";

    // One of each first, so that neither pays for a cold start.
    (void)glimtra::translate(text, "en", "tr", translation);
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "curl failed: %s\n", command.c_str());
        return 1;
    }

    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (glimtra::is_failure(glimtra::translate(text, "en", "tr", translation))) {
            std::fprintf(stderr, "translate failed\n");
            return 1;
        }
    }
    const double ours = milliseconds_since(start) / rounds;

    // Each round starts a shell and a new curl process, so this figure includes process start-up,
    // while translate() runs inside this process.
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (std::system(command.c_str()) != 0) return 1;
    }
    const double theirs = milliseconds_since(start) / rounds;

    std::filesystem::remove_all(dir);
    // A ratio below 1 means translate() was faster: 2 ms against 8 ms prints 0.25.
    std::printf("rounds %d\ntranslate %.2f ms/request\ncurl      %.2f ms/request\nratio     %.2f\n", rounds, ours,
                theirs, ours / theirs);
    return 0;
}
