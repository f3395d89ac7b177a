/*
 * Presents the interface-text document built into the program as text; the length comes from the
 * embedded bytes, so no terminating null is needed.
 */
#include "main/text/locale.hpp"

#include "main/embedded_file.hpp"

#ifndef GLIMTRA_LOCALE_FILE
#error "GLIMTRA_LOCALE_FILE must name the interface-text document"
#endif

GLIMTRA_EMBED_FILE(glimtra_locale_document, GLIMTRA_LOCALE_FILE)

namespace glimtra {

std::string_view embedded_locale_document() {
    const auto bytes = glimtra_locale_document();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace glimtra
