#pragma once

#include <cstddef>
#include <span>

// Links a file's bytes into the program's read-only data as the including source file is
// compiled (the assembler's .incbin) and defines `std::span<const unsigned char> NAME()`, which
// gives them. The symbols are hidden, so that they neither clash with nor leak into other modules;
// the size is stored beside the bytes. At namespace scope, once per name in the program.
#if defined(_WIN32)
// PE/COFF has no section stack, symbol types or hidden visibility: the bytes go into a section of
// their own, and the assembler returns to .text, where the compiler's own output, emitted after
// the file-scope assembly, names its sections anew.
#define GLIMTRA_EMBED_FILE(NAME, PATH)                                       \
    __asm__(".section .rdata$" #NAME ",\"dr\"\n"                          \
            ".balign 16\n"                                                  \
            ".globl " #NAME "_bytes\n" #NAME "_bytes:\n"                   \
            ".incbin \"" PATH "\"\n"                                      \
            ".L" #NAME "_end:\n"                                            \
            ".balign 8\n"                                                   \
            ".globl " #NAME "_size\n" #NAME "_size:\n"                     \
            ".quad .L" #NAME "_end - " #NAME "_bytes\n"                     \
            ".text\n");                                                     \
    extern "C" const unsigned char NAME##_bytes[];                         \
    extern "C" const unsigned long long NAME##_size;                       \
    static std::span<const unsigned char> NAME() {                         \
        return {NAME##_bytes, static_cast<std::size_t>(NAME##_size)};      \
    }
#else
#define GLIMTRA_EMBED_FILE(NAME, PATH)                                                      \
    __asm__(".pushsection .rodata." #NAME ",\"a\",@progbits\n"                              \
            ".balign 16\n"                                                                  \
            ".globl " #NAME "_bytes\n"                                                      \
            ".hidden " #NAME "_bytes\n"                                                     \
            ".type " #NAME "_bytes, @object\n" #NAME "_bytes:\n"                            \
            ".incbin \"" PATH "\"\n"                                                        \
            ".L" #NAME "_end:\n"                                                            \
            ".size " #NAME "_bytes, .L" #NAME "_end - " #NAME "_bytes\n"                    \
            ".balign 8\n"                                                                   \
            ".globl " #NAME "_size\n"                                                       \
            ".hidden " #NAME "_size\n"                                                      \
            ".type " #NAME "_size, @object\n" #NAME "_size:\n"                              \
            ".quad .L" #NAME "_end - " #NAME "_bytes\n"                                     \
            ".size " #NAME "_size, 8\n"                                                     \
            ".popsection\n");                                                               \
    extern "C" __attribute__((visibility("hidden"))) const unsigned char NAME##_bytes[];    \
    extern "C" __attribute__((visibility("hidden"))) const unsigned long long NAME##_size; \
    static std::span<const unsigned char> NAME() {                                          \
        return {NAME##_bytes, static_cast<std::size_t>(NAME##_size)};                       \
    }
#endif
