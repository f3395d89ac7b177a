// Character error rate and time of recognize_text over bench/captures, next to the plain
// tesseract command-line program on the same pictures. Ours are timed with the language's model
// already loaded, as in the running program; the command's include its loading.
//
//   glimtra-ocr-accuracy [CAPTURES-FOLDER] [EXTRA-TESSERACT-ARGUMENTS]
//
// Each capture LANG-STYLE-NAME.png (or .jpg) has its true text in LANG-STYLE-NAME.txt; LANG is
// the source code. Both readings and the truth are compared with runs of line breaks taken as
// one and outer white space trimmed. Besides each picture, the totals are given per style, and
// for two halves: within each style the pictures in name order go alternately to half A (the
// one settings are tuned on) and half B (held out). Pictures whose true text is empty are blank:
// they count as read right when the reader finds no text, and are tallied apart.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tuning_from_environment.hpp"
#include "character_errors.hpp"
#include "platform/recognition/tesseract_ocr.hpp"
#include "main/screen/recognition.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using glimtra::character_errors::edit_distance;
using glimtra::character_errors::normalised;
using glimtra::character_errors::TESSERACT_NAMES;
using glimtra::character_errors::true_text;

std::string run_tesseract_cli(const std::filesystem::path& picture, const std::string& language,
                              const std::string& extra) {
    const std::string command = "tesseract '" + picture.string() + "' stdout -l " + language + " " + extra + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}


}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder = argc > 1 ? argv[1] : "bench/captures";
    const std::string extra = argc > 2 ? argv[2] : "";
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".png" || entry.path().extension() == ".jpg") pictures.push_back(entry.path());
    }
    std::sort(pictures.begin(), pictures.end());

    // GLIMTRA_BENCH_SKIP_CLI=1 leaves the command-line program out, for quicker tuning runs.
    const bool skip_cli = std::getenv("GLIMTRA_BENCH_SKIP_CLI") != nullptr;
    // GLIMTRA_BENCH_REPEAT=N times each reading N times (default 1) and keeps the fastest, which
    // steadies the times on a machine shared with other work.
    const char* repeat_text = std::getenv("GLIMTRA_BENCH_REPEAT");
    const int repeat = std::max(1, repeat_text ? std::atoi(repeat_text) : 1);
    const auto tuning = glimtra::bench::tuning_from_environment();
    if (!tuning) {
        std::cerr << glimtra::bench::BAD_TUNING;
        return 2;
    }
    const glimtra::TesseractPlatform platform(std::nullopt, *tuning);
    std::cout << std::left << std::setw(20) << "picture" << std::right << std::setw(10) << "CER ours" << std::setw(10)
              << "CER cli" << std::setw(11) << "ms ours" << std::setw(10) << "ms cli" << "  fallback\n";
    struct Tally {
        std::size_t pictures = 0, chars = 0, ours = 0, cli = 0;
        double ms_ours = 0, ms_cli = 0;
    };
    std::map<std::string, Tally> styles, halves;
    std::map<std::string, std::size_t> seen_in_style;
    std::set<std::string> warmed;
    std::size_t total_chars = 0, total_ours = 0, total_cli = 0;
    std::size_t blanks = 0, blank_ours_quiet = 0, blank_cli_quiet = 0, garbage = 0, slow = 0;
    double total_ms_ours = 0, total_ms_cli = 0, worst_ratio = 0;
    std::string worst_picture;
    for (const auto& picture : pictures) {
        const std::string name = picture.stem().string();
        const std::string code = name.substr(0, name.find('-'));
        const auto truth = true_text(picture);

        int width = 0, height = 0, channels = 0;
        std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load(picture.c_str(), &width, &height, &channels, 4),
                                                       stbi_image_free);
        if (!data || !TESSERACT_NAMES.contains(code)) {
            std::cerr << "skipping " << picture << "\n";
            continue;
        }
        glimtra::ScreenImage image{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                   {data.get(), data.get() + static_cast<std::size_t>(width) * height * 4}};

        // The program keeps the models it has loaded, so the first picture of each language is
        // read once untimed to load its model, as an earlier screen job would have.
        if (warmed.insert(code).second) (void)glimtra::recognize_text(image, code, platform);
        // Each reader reads the picture `repeat` times, in turn; the fastest time of each counts.
        glimtra::Result<glimtra::RecognitionResult> result = glimtra::Message{"NoText", {}};
        std::string cli;
        double ms_ours = 1e300, ms_cli = skip_cli ? 0 : 1e300;
        for (int round = 0; round < repeat; ++round) {
            auto start = Clock::now();
            result = glimtra::recognize_text(image, code, platform);
            ms_ours = std::min(ms_ours, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (skip_cli) continue;
            start = Clock::now();
            cli = run_tesseract_cli(picture, TESSERACT_NAMES.at(code), extra);
            ms_cli = std::min(ms_cli, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        std::string ours, fallback;
        if (const auto* r = std::get_if<glimtra::RecognitionResult>(&result)) {
            ours = r->text;
            fallback = r->fallback_language.value_or("");
        } else {
            fallback = "(" + std::string(std::get<glimtra::Message>(result).key.name()) + ")";
        }


        if (ms_cli > 0 && ms_ours / ms_cli > worst_ratio) {
            worst_ratio = ms_ours / ms_cli;
            worst_picture = name;
        }
        if (ms_cli > 0 && ms_ours > 1.3 * ms_cli) ++slow;
        if (truth.empty()) {
            ++blanks;
            blank_ours_quiet += normalised(ours).empty();
            blank_cli_quiet += normalised(cli).empty();
            std::cout << std::left << std::setw(20) << name << std::right << std::setw(10)
                      << (normalised(ours).empty() ? "none" : "TEXT") << std::setw(10)
                      << (normalised(cli).empty() ? "none" : "TEXT") << std::fixed << std::setprecision(0)
                      << std::setw(11) << ms_ours << std::setw(10) << ms_cli << "  " << fallback << "\n";
            continue;
        }
        const std::size_t errors_ours = edit_distance(truth, normalised(ours));
        const std::size_t errors_cli = edit_distance(truth, normalised(cli));
        const auto rate = [&](std::size_t e) { return truth.empty() ? 0.0 : 100.0 * static_cast<double>(e) / truth.size(); };
        if (!skip_cli && rate(errors_ours) > 15 && rate(errors_cli) < 5) ++garbage;
        std::cout << std::left << std::setw(20) << name << std::right << std::fixed << std::setprecision(1)
                  << std::setw(9) << rate(errors_ours) << "%" << std::setw(9) << rate(errors_cli) << "%"
                  << std::setprecision(0) << std::setw(11) << ms_ours << std::setw(10) << ms_cli << "  " << fallback
                  << "\n";
        const std::size_t dash = name.find('-');
        const std::string style = name.substr(dash + 1, name.find('-', dash + 1) - dash - 1);
        const std::string half = seen_in_style[style]++ % 2 == 0 ? "half A (tuning)" : "half B (held out)";
        for (Tally* t : {&styles[style], &halves[half]}) {
            ++t->pictures;
            t->chars += truth.size();
            t->ours += errors_ours;
            t->cli += errors_cli;
            t->ms_ours += ms_ours;
            t->ms_cli += ms_cli;
        }
        total_chars += truth.size();
        total_ours += errors_ours;
        total_cli += errors_cli;
        total_ms_ours += ms_ours;
        total_ms_cli += ms_cli;
    }
    std::cout << "\n" << std::left << std::setw(20) << "group" << std::right << std::setw(5) << "n" << std::setw(10)
              << "CER ours" << std::setw(10) << "CER cli" << std::setw(12) << "ms/pic ours" << std::setw(11)
              << "ms/pic cli" << "\n";
    for (const auto* group : {&styles, &halves}) {
        for (const auto& entry : *group) {
            const std::string& label = entry.first;
            const Tally& t = entry.second;
            const auto part = [&](std::size_t e) { return t.chars ? 100.0 * static_cast<double>(e) / t.chars : 0.0; };
            std::cout << std::left << std::setw(20) << label << std::right << std::setw(5) << t.pictures << std::fixed
                      << std::setprecision(2) << std::setw(9) << part(t.ours) << "%" << std::setw(9) << part(t.cli)
                      << "%" << std::setprecision(0) << std::setw(12) << t.ms_ours / t.pictures << std::setw(11)
                      << t.ms_cli / t.pictures << "\n";
        }
    }
    const auto rate = [&](std::size_t e) { return total_chars ? 100.0 * static_cast<double>(e) / total_chars : 0.0; };
    std::cout << std::left << std::setw(20) << "total" << std::right << std::fixed << std::setprecision(2)
              << std::setw(9) << rate(total_ours) << "%" << std::setw(9) << rate(total_cli) << "%"
              << std::setprecision(0) << std::setw(11) << total_ms_ours << std::setw(10) << total_ms_cli << "\n";
    if (total_chars && total_cli) {
        std::cout << "error rate ours / cli " << std::setprecision(3) << static_cast<double>(total_ours) / total_cli
                  << ", time ours / cli " << total_ms_ours / total_ms_cli << ", slowest picture against cli "
                  << worst_picture << " " << worst_ratio << "\n";
    }
    std::cout << "pictures over 1.3x the command's time " << slow << ", read above 15 % where the command reads under 5 % "
              << garbage << ", blank pictures " << blanks << " (no text: ours " << blank_ours_quiet << ", command "
              << blank_cli_quiet << ")\n";
    return 0;
}
