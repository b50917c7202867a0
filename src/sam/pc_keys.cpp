/*
 * Finds PC keys by name, code or typed character, returning a pointer to the first match in the
 * table.
 */
#include "sam/pc_keys.h"

namespace orvane {

const PcKey* pc_key_named(std::string_view name) {
    for (const PcKey& k : pc_keys)
        if (name == k.name) return &k;
    return nullptr;
}

const PcKey* pc_key_with_code(int32_t code) {
    for (const PcKey& k : pc_keys)
        if (k.code == code) return &k;
    return nullptr;
}

const PcKey* pc_key_typing(char c, bool& shifted) {
    // Zero marks a key that types nothing, so it would otherwise match Escape.
    if (c == 0) return nullptr;
    for (const PcKey& k : pc_keys)
        if (k.plain == c) {
            shifted = false;
            return &k;
        }
    for (const PcKey& k : pc_keys)
        if (k.shifted == c) {
            shifted = true;
            return &k;
        }
    return nullptr;
}

}  // namespace orvane
