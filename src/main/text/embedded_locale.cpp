#include "main/text/locale.hpp"

#ifndef GLIMTRA_LOCALE_FILE
#error "GLIMTRA_LOCALE_FILE must name the interface-text document"
#endif

// The document's bytes, placed in read-only data by the assembler when this file is compiled.
// The symbols are hidden so that they neither clash with nor leak into other modules.
__asm__(
    ".pushsection .rodata.glimtra_locale,\"a\",@progbits\n"
    ".globl glimtra_locale_document_begin\n"
    ".hidden glimtra_locale_document_begin\n"
    ".type glimtra_locale_document_begin, @object\n"
    "glimtra_locale_document_begin:\n"
    ".incbin \"" GLIMTRA_LOCALE_FILE "\"\n"
    ".Lglimtra_locale_document_end:\n"
    ".size glimtra_locale_document_begin, .Lglimtra_locale_document_end - glimtra_locale_document_begin\n"
    ".balign 8\n"
    ".globl glimtra_locale_document_size\n"
    ".hidden glimtra_locale_document_size\n"
    ".type glimtra_locale_document_size, @object\n"
    "glimtra_locale_document_size:\n"
    ".quad .Lglimtra_locale_document_end - glimtra_locale_document_begin\n"
    ".size glimtra_locale_document_size, 8\n"
    ".popsection\n");

extern "C" {
__attribute__((visibility("hidden"))) extern const char glimtra_locale_document_begin[];
__attribute__((visibility("hidden"))) extern const unsigned long long glimtra_locale_document_size;
}

namespace glimtra {

std::string_view embedded_locale_document() {
    return {glimtra_locale_document_begin, static_cast<std::size_t>(glimtra_locale_document_size)};
}

}  // namespace glimtra
