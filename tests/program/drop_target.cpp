// Another program that files are dragged onto: an SDL window at a given
// place on the screen that copies every file dropped onto it into a folder.
//
//   drop_target <folder> <x> <y>
//
// It prints "ready" once its window is shown, writes "<folder>/.dropped"
// (one line per dropped path) when a drop completes, and ends when
// "<folder>/.stop" appears, on SIGTERM, or after two minutes.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: drop_target <folder> <x> <y>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("drop-target", std::atoi(argv[2]), std::atoi(argv[3]), 300, 300, SDL_WINDOW_SHOWN);
    if (!window) {
        std::fprintf(stderr, "SDL window: %s\n", SDL_GetError());
        return 1;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool announced = false;
    std::string dropped;
    while (std::chrono::steady_clock::now() < end && !fs::exists(folder / ".stop")) {
        SDL_Event event;
        while (SDL_WaitEventTimeout(&event, 20)) {
            if (event.type == SDL_QUIT) return 0;
            if (event.type == SDL_DROPFILE) {
                const fs::path from = event.drop.file;
                std::error_code ec;
                fs::copy_file(from, folder / from.filename(), fs::copy_options::overwrite_existing, ec);
                dropped += from.string() + (ec ? " " + ec.message() : "") + "\n";
                SDL_free(event.drop.file);
            } else if (event.type == SDL_DROPCOMPLETE) {
                std::ofstream(folder / ".dropped") << dropped;
                dropped.clear();
            }
        }
        if (!announced) {
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
